// Pictures: the demo's images: mesh textures, the greeting glyph sheet, the
// overlay border and arrows, and the full-screen final logo.
#pragma once

#include "demo/lettering/Lettering.h"
#include "tools/writers/TgaWriter.h"

namespace art {

class Font;

// Glyph sheet geometry as the greeting printer samples it: 16 columns by 12
// bands; a glyph's window starts 1/128 of the width into its cell, is 1/16
// of the width wide and 2/27 of the height high from the band's top.
constexpr int SHEET_SIZE = 512;

// 512 x 512, 24-bit: bands for the letters' fronts, bevels and sides.
tgaw::Picture letterTexture();
// 512 x 256, 24-bit: a red and white checker of 16 x 8 squares.
tgaw::Picture boingTexture();
// 256 x (256 * PLANE_BANDS), 24-bit: tiles of a neon grid on dark violet,
// one per band of the wall.
tgaw::Picture planeTexture();
// SHEET_SIZE square, 32-bit: codes 32 to 126 as an outlined pixel font.
tgaw::Picture glyphSheet(const Font& mono);
// 1024 x 1024, 32-bit: the full-screen frame with a clear middle.
tgaw::Picture borderPicture();
// 256 x 256, 32-bit: the bent arrow pointing at the first header row.
tgaw::Picture arrowPicture();
// 64 x 32, 32-bit: the small wedge pointing down at the author tag.
tgaw::Picture smallArrowPicture();
// The final full-screen picture (1024 x 1024, 24-bit, drawn at 4:3) with
// the built-in words, and its words patch: over lettering::patchBox(), what
// the words add to each channel (modulo 256). `spills` tells that the words
// changed a pixel outside that box (the first at `outside`), which a
// greeting's own words could then not take away.
struct FinalPicture {
    tgaw::Picture picture;
    tgaw::Picture wordsPatch;
    bool spills = false;
    struct {
        int x = 0, y = 0;
    } outside;
};
FinalPicture finalLogoPicture(const Font& sans, const lettering::Glyphs& glyphs);
// size x size, 32-bit: the program's icon, the final picture's sunset in a
// rounded tile with transparent corners.
tgaw::Picture iconPicture(int size);

}  // namespace art
