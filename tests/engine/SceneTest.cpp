// Matrix4 operations and the vector helpers.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Scene.h"

namespace {

// Compares all 16 stored floats; a tolerance of 0 makes the identity check exact.
void expectElements(const Matrix4& m, const float (&want)[16], float tolerance = 1e-6f) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m.m[i], want[i], tolerance) << "element " << i;
}

TEST(Matrix4, DefaultIsIdentityAndTranslateAccumulates) {
    Matrix4 m;
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expectElements(m, identity, 0.0f);

    // Translate changes m and returns a copy, so m moves by (1,0,0) then by (1,2,3), ending at
    // (2,2,3), while the copy keeps 1.
    Matrix4 copy = m.Translate(1, 0, 0);
    m.Translate(1, 2, 3);
    EXPECT_EQ(copy.m[12], 1.0f);  // the returned copy does not follow later changes
    EXPECT_EQ(m.m[12], 2.0f);
    EXPECT_EQ(m.m[13], 2.0f);
    EXPECT_EQ(m.m[14], 3.0f);
}

// SetRotation writes only the 3x3 rotation part, so the translation in elements 12 to 14 survives,
// and the returned copy must match m.
TEST(Matrix4, RotationAboutXKeepsTheTranslation) {
    Matrix4 m;
    m.Translate(4.25f, 1.5f, -15.0f);
    Matrix4 r = m.SetRotation(0.14279966f, 0, 0);
    const float c = std::cos(0.14279966f), s = std::sin(0.14279966f);
    const float want[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 4.25f, 1.5f, -15.0f, 1};
    expectElements(m, want);
    expectElements(r, want);
}

// Elements 3, 7 and 11 are set to nonzero values and a translation is applied first, to show that
// SetRotation touches only the 3x3 block.
TEST(Matrix4, RotationIsRzRyRxAndLeavesTheLastRowAndColumn) {
    const double x = 0.3, y = -1.1, z = 2.0;
    // Reference product Rz * Ry * Rx in row-major 3x3 double arithmetic.
    const double rx[3][3] = {
        {1, 0, 0}, {0, std::cos(x), -std::sin(x)}, {0, std::sin(x), std::cos(x)}};
    const double ry[3][3] = {
        {std::cos(y), 0, std::sin(y)}, {0, 1, 0}, {-std::sin(y), 0, std::cos(y)}};
    const double rz[3][3] = {
        {std::cos(z), -std::sin(z), 0}, {std::sin(z), std::cos(z), 0}, {0, 0, 1}};
    double zy[3][3] = {}, r[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) zy[i][j] += rz[i][k] * ry[k][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += zy[i][k] * rx[k][j];

    Matrix4 m;
    m.m[3] = 7;
    m.m[7] = 8;
    m.m[11] = 9;
    m.Translate(1, 2, 3);
    m.SetRotation(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    // Element (row, col) sits at m[4 * col + row], so storage is column by column.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) EXPECT_NEAR(m.m[4 * col + row], r[row][col], 1e-6);
    const float rest[7] = {7, 8, 9, 1, 2, 3, 1};
    const int restIndex[7] = {3, 7, 11, 12, 13, 14, 15};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(m.m[restIndex[i]], rest[i]);
}

// Only x, y and z are subtracted or scaled; w is copied from the first operand, so 1 stays 1
// rather than becoming 0.5, and 0.25 is not doubled.
TEST(VectorHelpers, SubtractAndScaleKeepTheFirstW) {
    const Vec4 d = subtract(Vec4(5, 7, 9, 1), Vec4(1, 2, 3, 0.5f));
    EXPECT_EQ(d.x, 4);
    EXPECT_EQ(d.y, 5);
    EXPECT_EQ(d.z, 6);
    EXPECT_EQ(d.w, 1);
    const Vec4 s = scale(Vec4(1, -2, 3, 0.25f), 2);
    EXPECT_EQ(s.x, 2);
    EXPECT_EQ(s.y, -4);
    EXPECT_EQ(s.z, 6);
    EXPECT_EQ(s.w, 0.25f);
}

}  // namespace
