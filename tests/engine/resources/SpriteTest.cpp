// Sprites: the default rectangle, grid normalisation and cell selection.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/resources/Image.h"
#include "engine/resources/Sprite.h"

namespace {

// w and h are the quad size; u0 to u1 and v0 to v1 are its texture range.
struct Rect {
    float w, h, u0, u1, v0, v1;
};

// Checks the six vertices form the rectangle (0,0)-(w,h) with texture
// coordinates u0..u1, v0..v1 in the fixed vertex order.
void expectQuad(const Sprite& s, const Rect& r) {
    ASSERT_EQ(s.vertCount, 6);
    // Two triangles: (0,0), (w,0), (w,h) and then (w,h), (0,h), (0,0).
    const float pos[6][2] = {{0, 0}, {r.w, 0}, {r.w, r.h}, {r.w, r.h}, {0, r.h}, {0, 0}};
    const float uv[6][2] = {{r.u0, r.v0}, {r.u1, r.v0}, {r.u1, r.v1},
                            {r.u1, r.v1}, {r.u0, r.v1}, {r.u0, r.v0}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(s.verts[i].position.x, pos[i][0]) << i;
        EXPECT_FLOAT_EQ(s.verts[i].position.y, pos[i][1]) << i;
        EXPECT_EQ(s.verts[i].position.z, 0.0f);
        EXPECT_EQ(s.verts[i].position.w, 1.0f);
        EXPECT_FLOAT_EQ(s.verts[i].u, uv[i][0]) << i;
        EXPECT_FLOAT_EQ(s.verts[i].v, uv[i][1]) << i;
    }
}

void expectVec(const Vec4& v, float x, float y, float z, float w) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

// The default grid is all ones, the quad is the unit square with full texture range, and Load on
// any path returns true.
TEST(Sprite, DefaultIsTheUnitRectangleWithoutImage) {
    Sprite s;
    EXPECT_EQ(s.kind, RES_SPRITE);
    EXPECT_EQ(s.image, nullptr);
    expectVec(s.grid, 1, 1, 1, 1);
    expectQuad(s, {1, 1, 0, 1, 0, 1});
    EXPECT_TRUE(s.Load("no/such/file"));

    // With a null image the grid and origin arguments are ignored, and the defaults stay.
    Sprite noImage(Vec4(4, 2, 32, 16), Vec4(3, 3, 3, 3), nullptr);
    expectVec(noImage.grid, 1, 1, 1, 1);
    expectVec(noImage.origin, 0, 0, 0, 1);
}

TEST(Sprite, GridCellsOverA128By32Image) {
    Image image(128, 32, 32);
    Sprite s(Vec4(4, 2, 32, 16), Vec4(0, 0, 0, 1), &image);
    // 32-pixel cells over 128 give 0.25, and 16 over 32 give 0.5, held in grid z and w; origin w
    // comes out as 0.03125.
    expectVec(s.grid, 4, 2, 0.25f, 0.5f);
    expectVec(s.origin, 0, 0, 0, 0.03125f);
    EXPECT_EQ(s.image, &image);

    // Trace: with 4 columns, cell 5 is column 5 % 4 = 1 and row 5 / 4 = 1, so u runs 0.25 to 0.5
    // and v runs 0.5 to 1.0.
    s.SelectCell(5);  // column 1, row 1
    expectQuad(s, {0.25f, 0.5f, 0.25f, 0.5f, 0.5f, 1.0f});
    for (int outside : {8, 100, -1}) {  // past the last row, or negative: unchanged
        s.SelectCell(outside);
        expectQuad(s, {0.25f, 0.5f, 0.25f, 0.5f, 0.5f, 1.0f});
    }
    // Cell 7 is column 3, row 1, giving u 0.75 to 1.0.
    s.SelectCell(7);
    expectQuad(s, {0.25f, 0.5f, 0.75f, 1.0f, 0.5f, 1.0f});
    s.SelectCell(0);
    expectQuad(s, {0.25f, 0.5f, 0.0f, 0.25f, 0.0f, 0.5f});

    // The copy constructor duplicates the vertices into a new array but shares the image pointer.
    const Sprite copy(s);
    EXPECT_EQ(copy.kind, RES_SPRITE);
    EXPECT_EQ(copy.image, &image);
    expectVec(copy.grid, 4, 2, 0.25f, 0.5f);
    ASSERT_EQ(copy.vertCount, 6);
    EXPECT_NE(copy.verts, s.verts);
    EXPECT_EQ(std::memcmp(copy.verts, s.verts, 6 * sizeof(MeshVert)), 0);
}

TEST(Sprite, OriginOffsetsTheCellsAndAGridWithoutColumnsSelectsNothing) {
    Image image(64, 64, 24);
    // The origin (32, 16) on a 64 x 64 image shifts u by 0.5 and v by 0.25; cell 3 is column 1,
    // row 1, so u runs 0.75 to 1.0 and v 0.5 to 0.75.
    Sprite s(Vec4(2, 2, 16, 16), Vec4(32, 16, 0, 1), &image);
    s.SelectCell(3);
    expectQuad(s, {0.25f, 0.25f, 0.75f, 1.0f, 0.5f, 0.75f});

    // With zero columns SelectCell changes nothing, leaving the unit rectangle.
    Sprite none(Vec4(0, 2, 16, 16), Vec4(0, 0, 0, 1), &image);
    none.SelectCell(0);
    expectQuad(none, {1, 1, 0, 1, 0, 1});  // still the default rectangle
}

}  // namespace
