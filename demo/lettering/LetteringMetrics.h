// The lettering's metrics compiled into the program, so that the greeting
// checker lays out a picture's words without the data/ folder. Written by
// `artgen --lettering-metrics FONT_DIR` from the DejaVu fonts the art is
// painted with; artgen stops with a message when the fonts disagree.
#pragma once

namespace lettering {

// Advances in em of the characters 32 to 126: [0] the sans face, [1] the
// serif face.
extern const float LETTERING_ADVANCES[2][95];
// The highest and the lowest ink of each face's rim over those glyphs, in em
// (y upwards).
extern const float LETTERING_RIM_EXTENT[2][2];

}  // namespace lettering
