// Lettering: the words of the final picture ("happy birthday" above
// "vazurud!", or a greeting's own), in the picture's own lettering: the glyph
// outlines of its two faces, the layout that fits any words into the
// picture's space, and the painting of the words on a raster canvas. The art
// generator paints the shipped picture with it; the show paints a greeting's
// own words with it when the picture is loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "demo/lettering/Raster.h"

namespace lettering {

// Rows of words: one (drawn big, where the name stands) or two (a small row
// above the big one), each of the printable ASCII characters.
constexpr int MAX_ROWS = 2;
constexpr int MAX_ROW_CHARS = 40;
constexpr char32_t FIRST_CHAR = 32;
constexpr char32_t LAST_CHAR = 126;
constexpr int GLYPH_COUNT = LAST_CHAR - FIRST_CHAR + 1;

// The words the shipped picture says.
const std::vector<std::string>& builtInWords();

// The faces: the small row's sans and the big row's serif, each plain and
// with its rim (the outline grown by RIM_EM of its em).
enum Face { SANS, SANS_RIM, SERIF, SERIF_RIM, FACE_COUNT };
constexpr float SANS_RIM_EM = 0.06f;
constexpr float SERIF_RIM_EM = 0.05f;

// One glyph in em units, y upwards, the pen at 0 on the baseline: its
// advance and its outline (filled by the non-zero rule).
struct Glyph {
    float advance = 0.0f;
    art::Shape outline;
};
// GLYPH_COUNT glyphs per face, for FIRST_CHAR on.
struct Glyphs {
    std::vector<Glyph> faces[FACE_COUNT];
};

// The glyphs as the data file holds them, and back. Decoding checks every
// count and value (and the advances against the compiled-in ones): false
// with `problem` saying what is wrong.
std::vector<uint8_t> encodeGlyphs(const Glyphs& glyphs);
bool decodeGlyphs(const uint8_t* bytes, size_t size, Glyphs& glyphs, std::string& problem);

// The advance of a character (FIRST_CHAR..LAST_CHAR) in em, of SANS or
// SERIF (their rims advance alike), from the table compiled into the
// program, so the layout needs no data file. The art generator checks it
// against the fonts on every run.
float advanceEm(Face face, char c);
// The highest and lowest ink of the face's rim over all its glyphs, in em
// (y upwards: bottom is negative).
float rimTopEm(Face face);
float rimBottomEm(Face face);

// Where a row of words stands, in the picture's 640 x 480 overlay units:
// the pen's start on the baseline, the size of an em, and the box its ink
// (rim included) lies in.
struct RowPlace {
    bool shown = false;
    float x = 0.0f, y = 0.0f, size = 0.0f;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};
struct Layout {
    RowPlace small;  // the first of two rows
    RowPlace big;    // the last row
};
// The places of the rows: the built-in words where the picture has always
// had them; longer words move left within the picture's space and, when
// they still do not fit, shrink.
Layout layoutWords(const std::vector<std::string>& rows);

// The space the words may take, in overlay units: everything they paint
// (glow included) stays inside it.
constexpr float SPACE_LEFT = 270.0f;
constexpr float SPACE_TOP = 24.0f;
constexpr float SPACE_RIGHT = 650.0f;
constexpr float SPACE_BOTTOM = 190.0f;

// The final picture: PICTURE_SIDE pixels square, spanning the full-screen
// quad's 650 x 487.5 overlay units; its canvas scale is PICTURE_SIDE over
// those.
constexpr int PICTURE_SIDE = 1024;
constexpr float PICTURE_UNITS_WIDE = 650.0f;
constexpr float PICTURE_UNITS_HIGH = 487.5f;

// A box of pixels: [x0, x1) x [y0, y1).
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
};
// The words' space in the final picture's pixels.
PixelBox spaceBox();
// The part of the final picture its words patch covers: the words' space
// and everything right of it and below it, where the glows' blur leaves
// its last traces (a few pixels a unit off, far below the words).
PixelBox patchBox();

// Paints `rows` on `canvas` (a canvas of the final picture, whole or a part
// of it) as the final picture has them: glow, rim with its shadow, and the
// coloured letters.
void paintWords(art::Canvas& canvas, const Glyphs& glyphs, const std::vector<std::string>& rows);

// Puts `rows` into the final picture's pixels (PICTURE_SIDE square, rows top
// first, 3 or 4 bytes per pixel), which say the built-in words: inside
// patchBox() the picture without words comes back as the pixels minus
// `patch` (patchBox()'s size, 3 bytes per pixel, rows top first: what the
// built-in words add to each channel, modulo 256), and the rows are painted
// on it as the art generator paints the built-in ones.
void composeWords(uint8_t* pixels, int bytesPerPixel, const uint8_t* patch, const Glyphs& glyphs,
                  const std::vector<std::string>& rows);

}  // namespace lettering
