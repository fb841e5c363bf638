// Pictures: the demo's images: mesh textures, the greeting glyph sheet, the
// overlay border and arrows, and the full-screen final logo.
#pragma once

#include "tools/writers/TgaWriter.h"

namespace art {

class Font;

// Glyph sheet geometry as the greeting printer samples it: 16 columns by 12
// bands; a glyph's window starts 1/128 of the width into its cell, is 1/16
// of the width wide and 2/27 of the height high from the band's top.
constexpr int SHEET_SIZE = 512;

tgaw::Picture letterTexture();
tgaw::Picture boingTexture();
tgaw::Picture planeTexture();
tgaw::Picture glyphSheet(const Font& mono);
tgaw::Picture borderPicture();
tgaw::Picture arrowPicture();
tgaw::Picture smallArrowPicture();
tgaw::Picture finalLogoPicture(const Font& sans, const Font& serif);

}  // namespace art
