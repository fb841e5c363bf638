// The built-in bitmap font, apart from any drawing API: its glyphs written
// into an alpha image, and text laid out on that image one quad a character.
#pragma once

class Image;

// Writes the built-in font into a 128 x 64, 8-bit image with zeroed pixels:
// 255 on every set glyph pixel, other pixels untouched.
void fontWriteImage(Image* image);

// One corner of a glyph's quad: overlay position and font texture coordinate.
struct GlyphCorner {
    float x, y, s, t;
};
// Receives the four corners of one glyph, in the order they are drawn.
using GlyphSink = void (*)(void* context, const GlyphCorner* quad);
// Lays `text` out with the built-in font from pen (x, y), one quad per
// character that is not a space, in text order.
void fontLayoutText(int x, int y, const char* text, GlyphSink sink, void* context);
