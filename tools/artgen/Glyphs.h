// Glyphs: FreeType access for the generators: glyph outlines as flattened
// contours (for the 3D letters and the painted lettering) and hinted 1-bit
// glyph bitmaps (for the pixel-font sheet).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "demo/lettering/Lettering.h"
#include "demo/lettering/Raster.h"

namespace art {

// One glyph bitmap: `bits` has width * rows entries of 0 or 1, row 0 on top;
// (left, top) place its top-left corner relative to the pen on the baseline
// (top grows upwards).
struct GlyphBitmap {
    int width = 0, rows = 0, left = 0, top = 0, advance = 0;
    std::vector<unsigned char> bits;
};

class Font {
public:
    // Opens a font file; IsOpen() tells whether it worked.
    explicit Font(const std::string& path);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;
    bool IsOpen() const;

    // The outline of `text` in em units, y upwards, pen starting at (0, 0)
    // on the baseline, each advance widened by `tracking` em. Contours are
    // oriented so that the filled side lies to the right of travel (outer
    // contours clockwise). With `stroke` > 0 the outline is grown by that
    // many em (a rounded border around every glyph). `width` receives the
    // advance of the whole text.
    Shape Outline(const std::string& text, float tracking, float stroke, float* width) const;
    // The hinted 1-bit bitmap of a character at the given pixel size
    // (width and height may differ).
    GlyphBitmap Bitmap(char c, int pixelWidth, int pixelHeight) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// The final picture's lettering from its two fonts: every character's
// outline, plain and with its rim, exactly as Font::Outline gives it within
// a text.
lettering::Glyphs letteringGlyphs(const Font& sans, const Font& serif);

// A shape from Font::outline placed on a canvas: scaled by `size` design
// units per em, y flipped, baseline origin at (x, y).
Shape placeText(const Shape& em, float x, float y, float size);

}  // namespace art
