// The built-in bitmap font: 63 glyphs of 5 x 5 pixels (codes 33 to 95) kept
// as a bit table, written into a 128 x 64 alpha image, and the layout of a
// text on it, one quad per character.
#include "render/FontLayout.h"

#include <cstdint>

#include "engine/resources/Image.h"

namespace {

constexpr int GLYPH_COUNT = 63;
constexpr int GLYPH_SIDE = 5;
constexpr int FIRST_GLYPH_CELL = 17;  // cell of code 33 in the 16 x 8 grid
constexpr int CELL_SIDE = 8;
constexpr int GRID_COLUMNS = 16;
constexpr int FONT_IMAGE_WIDTH = 128;
constexpr int FONT_IMAGE_HEIGHT = 64;
constexpr float CELL_U = 0.0625f;  // one cell in texture coordinates
constexpr float CELL_V = 0.125f;

// One continuous bit stream, least significant bit of each byte first:
// glyph k holds bits 25k to 25k + 24, five rows top first, five pixels each
// left first; a 1 is a set pixel.
constexpr uint8_t FONT_BITS[197] = {
    0x84, 0x10, 0x40, 0x94, 0x02, 0x00, 0xA8, 0xAF, 0xBE, 0x72, 0xC5, 0x51, 0x37, 0x16, 0xD1, 0xD8,
    0x9C, 0x9A, 0x3D, 0x21, 0x00, 0x00, 0x44, 0x08, 0x41, 0x82, 0x10, 0x22, 0x80, 0x22, 0x0A, 0x10,
    0xF2, 0x09, 0x01, 0x00, 0x18, 0x02, 0xC0, 0x07, 0x00, 0x00, 0x60, 0x0C, 0x44, 0x44, 0x04, 0x97,
    0xEB, 0x74, 0x88, 0x29, 0x84, 0x1C, 0x74, 0xE1, 0x3F, 0xE8, 0xE0, 0x63, 0x2A, 0x7D, 0xF4, 0xC2,
    0x83, 0xCF, 0x85, 0x17, 0xDD, 0x87, 0x88, 0x08, 0x17, 0x5D, 0x74, 0x2E, 0x7A, 0xE8, 0x00, 0x01,
    0x04, 0x00, 0x02, 0x08, 0x41, 0x44, 0x10, 0x04, 0x3E, 0xF8, 0x40, 0x10, 0x44, 0x84, 0x8B, 0x0C,
    0x10, 0x17, 0x72, 0x76, 0x5C, 0xC6, 0x1F, 0x5F, 0x7C, 0xF1, 0xB9, 0x18, 0x82, 0x7F, 0x31, 0xC6,
    0xF7, 0xC3, 0x0F, 0xFF, 0x87, 0x1F, 0x82, 0x0F, 0x39, 0xFA, 0x18, 0x7F, 0x8C, 0x84, 0x10, 0x42,
    0x3E, 0x84, 0xD1, 0xC5, 0xF4, 0x62, 0x0C, 0x21, 0x84, 0x1F, 0x77, 0x8D, 0x31, 0xCE, 0x9A, 0xA3,
    0x8B, 0x31, 0xBA, 0x17, 0x5F, 0x08, 0x2E, 0xC6, 0xEC, 0x5F, 0x7C, 0x31, 0xBA, 0xF0, 0xE1, 0xFB,
    0x84, 0x10, 0x12, 0x63, 0x8C, 0x2E, 0xC6, 0xA8, 0x48, 0x8C, 0xB5, 0xAA, 0xA8, 0x88, 0x8A, 0x51,
    0x11, 0x42, 0x3E, 0x74, 0xE1, 0x33, 0x42, 0x08, 0x0B, 0x82, 0x20, 0x68, 0x08, 0x21, 0x86, 0x28,
    0x00, 0x00, 0x00, 0x00, 0x00,
};

}  // namespace

void fontWriteImage(Image* image) {
    if (image == nullptr || image->pixels == nullptr || image->width != FONT_IMAGE_WIDTH ||
        image->height != FONT_IMAGE_HEIGHT || image->bytesPerPixel != 1) {
        return;
    }
    int bit = 0;
    for (int k = 0; k < GLYPH_COUNT; ++k) {
        const int cell = FIRST_GLYPH_CELL + k;
        const int left = (cell % GRID_COLUMNS) * CELL_SIDE + 1;
        const int top = (cell / GRID_COLUMNS) * CELL_SIDE;
        for (int r = 0; r < GLYPH_SIDE; ++r) {
            for (int p = 0; p < GLYPH_SIDE; ++p, ++bit) {
                const bool set = (FONT_BITS[bit >> 3] >> (bit & 7)) & 1;
                image->pixels[(top + r) * FONT_IMAGE_WIDTH + left + p] = set ? 255 : 0;
            }
        }
    }
}

void fontLayoutText(int x, int y, const char* text, GlyphSink sink, void* context) {
    int penX = x;
    int penY = y;
    int w = 0;  // width of the last glyph drawn
    for (const char* p = text; *p != '\0'; ++p) {
        const int c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            penX = x - w;
            penY = penY + w + 2;
        } else if (c == ' ') {
            penX += 8;
            continue;
        }
        // Codes above 'Z' are drawn narrower with the glyph 32 codes lower,
        // so lower-case letters show as capitals.
        int g = c;
        w = 8;
        if (c > 'Z') {
            g = c - 32;
            w = 7;
        }
        const float s = static_cast<float>(g % GRID_COLUMNS) * CELL_U;
        const float t = static_cast<float>(g / GRID_COLUMNS) * CELL_V - CELL_V;
        const float left = static_cast<float>(penX);
        const float right = static_cast<float>(penX + w);
        const float bottom = static_cast<float>(penY);
        const GlyphCorner quad[4] = {
            {left, static_cast<float>(penY - 8), s, t},
            {left, bottom, s, t + CELL_V},
            {right, bottom, s + CELL_U, t + CELL_V},
            {right, static_cast<float>(penY - w), s + CELL_U, t},
        };
        sink(context, quad);
        penX += w - 2;
    }
}
