// The lettering on its own: its glyph file read back and refused when
// damaged, and the layout that puts any words into the picture's space.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "demo/lettering/Lettering.h"

namespace {

using namespace lettering;

// Glyphs with the program's advances and a small square each.
Glyphs squareGlyphs() {
    // Each face gets GLYPH_COUNT glyphs; faces up to SANS_RIM take SANS advances and the rest
    // SERIF ones, because decodeGlyphs compares each advance with advanceEm and refuses a file
    // whose advances differ.
    Glyphs glyphs;
    for (int f = 0; f < FACE_COUNT; ++f) {
        for (int i = 0; i < GLYPH_COUNT; ++i) {
            Glyph g;
            g.advance = advanceEm(f <= SANS_RIM ? SANS : SERIF, char(FIRST_CHAR + i));
            // One contour of four points: a rectangle from 0.1 to 0.5 across and 0 to 0.7 up.
            g.outline = {{{0.1f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.7f}, {0.1f, 0.7f}}};
            glyphs.faces[f].push_back(g);
        }
    }
    return glyphs;
}

// Overwrites four bytes at `at` with the float's bytes in host order; `at + 4` must not pass the
// end of `bytes`.
void putFloat(std::vector<uint8_t>& bytes, size_t at, float value) {
    std::memcpy(&bytes[at], &value, 4);
}

TEST(Lettering, GlyphFileReadsBackAndDamageIsNamed) {
    const Glyphs glyphs = squareGlyphs();
    const std::vector<uint8_t> good = encodeGlyphs(glyphs);
    Glyphs read;
    std::string problem;
    ASSERT_TRUE(decodeGlyphs(good.data(), good.size(), read, problem)) << problem;
    // Glyph 33 of every face is checked: same advance, one contour, and its third point's y still
    // 0.7.
    for (int f = 0; f < FACE_COUNT; ++f) {
        ASSERT_EQ(read.faces[f].size(), size_t(GLYPH_COUNT));
        EXPECT_EQ(read.faces[f][33].advance, glyphs.faces[f][33].advance);
        ASSERT_EQ(read.faces[f][33].outline.size(), 1u);
        EXPECT_EQ(read.faces[f][33].outline[0][2].y, 0.7f);
    }

    // Offsets in the file: magic 0, version 4, first face's count 8, its
    // first glyph's advance 12, contour count 16, point count 20, points 24.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* named;
    };
    std::vector<Case> cases;
    // Each case damages one copy of the good file and gives the text the refusal must contain; an
    // empty buffer already fails on the magic.
    cases.push_back({"empty", {}, "DVZL"});
    cases.push_back({"another magic", good, "DVZL"});
    cases.back().bytes[0] = 'X';
    cases.push_back({"another version", good, "version 7"});
    cases.back().bytes[4] = 7;
    // Eight bytes hold only the magic and the version, so the first face's glyph count is missing.
    cases.push_back({"cut after the version", {good.begin(), good.begin() + 8}, "95 glyphs"});
    cases.push_back({"too few glyphs", good, "95 glyphs"});
    // Byte 8 is the low byte of the first face's glyph count, so it now reads 94 instead of the
    // expected count.
    cases.back().bytes[8] = 94;
    cases.push_back({"another font's advance", good, "advance differs"});
    putFloat(cases.back().bytes, 12, 0.5f);
    cases.push_back({"too many contours", good, "contours"});
    cases.back().bytes[16] = 200;
    cases.push_back({"a contour longer than the file", good, "cut short"});
    // Byte 21 is the second byte of the first contour's point count; 0x7f there makes the count
    // far larger than the remaining bytes.
    cases.back().bytes[21] = 0x7f;
    cases.push_back({"a point that is not a number", good, "not a number"});
    putFloat(cases.back().bytes, 24, std::nanf(""));
    cases.push_back({"a point far outside", good, "out of range"});
    // Offset 28 is the first point's second coordinate, after its first at 24.
    putFloat(cases.back().bytes, 28, 1e9f);
    cases.push_back({"cut in the last glyph", {good.begin(), good.end() - 3}, "cut short"});
    cases.push_back({"bytes after the glyphs", good, "after its glyphs"});
    cases.back().bytes.push_back(0);
    for (const Case& c : cases) {
        // Decoding into a copy checks that a refused file leaves the target unchanged.
        Glyphs untouched = glyphs;
        std::string why;
        EXPECT_FALSE(decodeGlyphs(c.bytes.data(), c.bytes.size(), untouched, why)) << c.what;
        EXPECT_NE(why.find(c.named), std::string::npos) << c.what << ": " << why;
        EXPECT_EQ(untouched.faces[0][0].advance, glyphs.faces[0][0].advance) << c.what;
    }
}

TEST(Lettering, BuiltInWordsStandWhereThePictureHasAlwaysHadThem) {
    const Layout layout = layoutWords(builtInWords());
    ASSERT_TRUE(layout.small.shown);
    EXPECT_EQ(layout.small.x, 352.0f);
    EXPECT_EQ(layout.small.y, 76.0f);
    EXPECT_EQ(layout.small.size, 30.0f);
    ASSERT_TRUE(layout.big.shown);
    EXPECT_EQ(layout.big.size, 58.0f);
    EXPECT_EQ(layout.big.y, 148.0f);
    // Right-aligned at 612 by its advance.
    float width = 0;
    // The big row ends at 612: its width is the sum of the em advances of "vazurud!", scaled by
    // the size 58 and taken from 612.
    for (char c : std::string("vazurud!")) width += advanceEm(SERIF, c);
    EXPECT_EQ(layout.big.x, 612.0f - width * 58.0f);
}

TEST(Lettering, AnyWordsFitThePicturesSpaceAndLongOnesShrink) {
    // Glows reach 8 and 12 units around the ink at full size; the border's
    // frame starts at x 629.
    const std::vector<std::vector<std::string>> cases = {
        {"x"},
        {"mira!"},
        {"happy birthday", "mira!"},
        {"congratulations on your fortieth", "maximiliana-josephine!"},
        {std::string(MAX_ROW_CHARS, 'W'), std::string(MAX_ROW_CHARS, 'W')},
        {std::string(MAX_ROW_CHARS, '_'), std::string(MAX_ROW_CHARS, 'j')},
        {"{[()]}", "|||"},
    };
    for (const auto& rows : cases) {
        const Layout layout = layoutWords(rows);
        EXPECT_EQ(layout.small.shown, rows.size() == 2) << rows[0];
        ASSERT_TRUE(layout.big.shown) << rows[0];
        for (const RowPlace* row : {&layout.small, &layout.big}) {
            if (!row->shown) continue;
            // The glow scales with the row's size: 8 units at 30 for the small row, 12 at 58 for
            // the big one, so a big row set at 29 gets 6.
            const float glow = (row == &layout.small ? 8.0f / 30.0f : 12.0f / 58.0f) * row->size;
            EXPECT_GE(row->left - glow, SPACE_LEFT) << rows.back();
            // The right edge is checked without its glow, against the border's frame at 629.
            EXPECT_LE(row->right, 629.0f) << rows.back();
            EXPECT_GE(row->top - glow, SPACE_TOP) << rows.back();
            EXPECT_LE(row->bottom + glow, SPACE_BOTTOM) << rows.back();
            EXPECT_LT(row->left, row->right);
        }
        if (layout.small.shown) {
            // The small row must lie wholly above the big one, with no overlap.
            EXPECT_LT(layout.small.bottom, layout.big.top) << rows[0];
        }
    }
    // Short words keep the full size, long ones are set smaller.
    EXPECT_EQ(layoutWords({"mira!"}).big.size, 58.0f);
    // A full row of wide letters cannot fit at 58, so it is set below 20.
    EXPECT_LT(layoutWords({std::string(MAX_ROW_CHARS, 'W')}).big.size, 20.0f);
}

}  // namespace
