// The clear middle of an image and the cells of a quad around it, without
// GL: the middle found is the transparent rectangle; no sample the filters
// can take inside the clear area (levels 0 and 1 of the mipmap chain as GLU
// builds it, linear, repeating) weighs a texel with alpha above 0; and the
// cells cover the quad outside it exactly, or the quad is left whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/resources/Image.h"
#include "render/ClearArea.h"
#include "render/Mipmaps.h"

namespace {

// A w x h RGBA image with an opaque rim (left, right, bottom, top texels),
// an alpha fade `soft` texels wide inside it, and alpha 0 within.
struct Border {
    const char* name;
    int w, h, left, right, bottom, top, soft;
};

Image makeBorder(const Border& b) {
    Image image(b.w, b.h, 32);
    image.AllocatePixels();
    for (int y = 0; y < b.h; ++y) {
        for (int x = 0; x < b.w; ++x) {
            const int inside = std::min({x - b.left + 1, b.w - b.right - x, y - b.bottom + 1,
                                         b.h - b.top - y});  // <= 0 on the rim
            uint8_t* texel = image.pixels + (static_cast<size_t>(y) * b.w + x) * 4;
            texel[0] = static_cast<uint8_t>(x * 3);
            texel[1] = static_cast<uint8_t>(y * 5);
            texel[2] = 200;
            texel[3] = inside <= 0 ? 255
                       : inside <= b.soft
                           ? static_cast<uint8_t>(1 + 250 * (b.soft - inside) / b.soft)
                           : 0;
        }
    }
    return image;
}

// The alpha of every level the chain of `image` has, levels 0 and 1.
struct Levels {
    int w[2] = {}, h[2] = {};
    std::vector<uint8_t> alpha[2];
};

Levels firstLevels(const Image& image, int maxSide) {
    Levels levels;
    buildMipmaps(
        image.pixels, image.width, image.height, 4, maxSide,
        [](void* context, int level, int32_t w, int32_t h, const uint8_t* texels) {
            if (level > 1) return;
            auto& out = *static_cast<Levels*>(context);
            out.w[level] = w;
            out.h[level] = h;
            for (int i = 0; i < w * h; ++i) out.alpha[level].push_back(texels[i * 4 + 3]);
        },
        &levels);
    return levels;
}

// The largest alpha a linear sample at (s, t) of the level weighs with any
// weight above 0 (repeating coordinates).
int reachedAlpha(const Levels& levels, int level, float s, float t) {
    const int w = levels.w[level], h = levels.h[level];
    const float x = s * w - 0.5f, y = t * h - 0.5f;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = x - x0, fy = y - y0;
    int most = 0;
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            const float weight = (i ? fx : 1 - fx) * (j ? fy : 1 - fy);
            if (weight <= 0.0f) continue;
            const int tx = ((x0 + i) % w + w) % w, ty = ((y0 + j) % h + h) % h;
            most = std::max(most, int(levels.alpha[level][ty * w + tx]));
        }
    }
    return most;
}

class ClearMiddle : public ::testing::TestWithParam<Border> {};

TEST_P(ClearMiddle, IsTheTransparentRectangleAndNoSampleInItReachesAlpha) {
    const Border b = GetParam();
    const Image image = makeBorder(b);
    const TexelRect clear = largestClearRect(image.pixels, b.w, b.h);
    EXPECT_EQ(clear.x0, b.left + b.soft);
    EXPECT_EQ(clear.x1, b.w - b.right - b.soft);
    EXPECT_EQ(clear.y0, b.bottom + b.soft);
    EXPECT_EQ(clear.y1, b.h - b.top - b.soft);

    for (const int maxSide : {4096, 256}) {
        SCOPED_TRACE("largest texture side " + std::to_string(maxSide));
        const ClearArea area = clearAreaOf(image, maxSide);
        ASSERT_FALSE(area.empty());
        // Most of the middle is left out: all but a few texels at each side.
        // (The clear area of "AllClear" at 128 x 96 is 79 % of it.)
        const float middle =
            float(clear.x1 - clear.x0) * float(clear.y1 - clear.y0) / (float(b.w) * float(b.h));
        EXPECT_GT((area.s1 - area.s0) * (area.t1 - area.t0), 0.75f * middle);
        const Levels levels = firstLevels(image, maxSide);
        ASSERT_EQ(levels.w[0], area.levelWidth);
        ASSERT_EQ(levels.h[0], area.levelHeight);
        constexpr int STEPS = 200;
        int most = 0;
        for (int j = 0; j <= STEPS; ++j) {
            for (int i = 0; i <= STEPS; ++i) {
                const float s = area.s0 + (area.s1 - area.s0) * float(i) / STEPS;
                const float t = area.t0 + (area.t1 - area.t0) * float(j) / STEPS;
                for (int level = 0; level < 2; ++level) {
                    most = std::max(most, reachedAlpha(levels, level, s, t));
                }
            }
        }
        EXPECT_EQ(most, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Images, ClearMiddle,
    ::testing::Values(Border{"ScreenBorderScaledToPowersOfTwo", 640, 480, 24, 24, 20, 40, 12},
                      Border{"PowerOfTwoSides", 256, 128, 8, 16, 8, 4, 3},
                      Border{"HardEdgesOddSides", 301, 177, 5, 9, 3, 7, 0},
                      Border{"MiddleReachingTheLeftAndBottomEdges", 256, 256, 0, 30, 0, 30, 2},
                      Border{"AllClear", 128, 96, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<Border>& info) { return std::string(info.param.name); });

TEST(ClearMiddle, NoneWithoutAClearPartWorthLeavingOut) {
    const Border opaque{"", 64, 64, 32, 32, 32, 32, 0};
    const Border thin{"", 256, 256, 120, 120, 0, 0, 0};  // a clear band 16 wide
    const Border tiny{"", 16, 16, 2, 2, 2, 2, 0};        // margins eat the middle
    for (const Border& b : {opaque, thin, tiny}) {
        EXPECT_TRUE(clearAreaOf(makeBorder(b), 4096).empty()) << b.w << " " << b.left;
    }
    Image rgb(64, 64, 24);
    rgb.AllocatePixels();  // zeros, but no alpha
    EXPECT_TRUE(clearAreaOf(rgb, 4096).empty());
    Image noPixels(64, 64, 32);
    EXPECT_TRUE(clearAreaOf(noPixels, 4096).empty());
}

// ---- Cells ------------------------------------------------------------------------

struct CellCase {
    const char* name;
    Vec4 rect, texOrigin, texSize;
    float pixels;  // window pixels per unit of the rectangle
    bool split;
};

class QuadCells : public ::testing::TestWithParam<CellCase> {};

TEST_P(QuadCells, CoverTheQuadOutsideTheClearAreaWithTheQuadsTextureMapping) {
    const CellCase c = GetParam();
    ClearArea area;
    area.s0 = 0.1f;
    area.s1 = 0.9f;
    area.t0 = 0.2f;
    area.t1 = 0.7f;
    area.levelWidth = area.levelHeight = 512;
    QuadCell cells[8];
    const int count =
        cellsAroundClearArea(area, c.rect, c.texOrigin, c.texSize, c.pixels, c.pixels, cells);
    if (!c.split) {
        EXPECT_EQ(count, 0);
        return;
    }
    ASSERT_EQ(count, 8);
    // Each corner maps to the texture as the whole quad maps it.
    double cellArea = 0;
    for (int i = 0; i < count; ++i) {
        const QuadCell& cell = cells[i];
        for (const auto& [x, s] : {std::pair{cell.x0, cell.s0}, std::pair{cell.x1, cell.s1}}) {
            EXPECT_NEAR(s, c.texOrigin.x + c.texSize.x * (x - c.rect.x) / c.rect.z, 1e-5f);
        }
        for (const auto& [y, t] : {std::pair{cell.y0, cell.t0}, std::pair{cell.y1, cell.t1}}) {
            EXPECT_NEAR(t, c.texOrigin.y + c.texSize.y * (y - c.rect.y) / c.rect.w, 1e-5f);
        }
        cellArea += std::fabs(double(cell.x1 - cell.x0) * double(cell.y1 - cell.y0));
    }
    // The cells and the clear middle tile the quad: together its area, with
    // the middle's texture span exactly the clear area (or the quad's part).
    // (Coordinates taken back into the first copy of the texture.)
    const float copyS = std::floor(std::min(c.texOrigin.x, c.texOrigin.x + c.texSize.x));
    const float copyT = std::floor(std::min(c.texOrigin.y, c.texOrigin.y + c.texSize.y));
    float sLow = 1, sHigh = 0, tLow = 1, tHigh = 0;
    for (int i = 0; i < count; ++i) {
        for (float s : {cells[i].s0 - copyS, cells[i].s1 - copyS}) {
            if (s > area.s0 - 1e-6f && s < area.s1 + 1e-6f) {
                sLow = std::min(sLow, s);
                sHigh = std::max(sHigh, s);
            }
        }
        for (float t : {cells[i].t0 - copyT, cells[i].t1 - copyT}) {
            if (t > area.t0 - 1e-6f && t < area.t1 + 1e-6f) {
                tLow = std::min(tLow, t);
                tHigh = std::max(tHigh, t);
            }
        }
    }
    EXPECT_NEAR(sLow, area.s0, 1e-5f);
    EXPECT_NEAR(sHigh, area.s1, 1e-5f);
    EXPECT_NEAR(tLow, area.t0, 1e-5f);
    EXPECT_NEAR(tHigh, area.t1, 1e-5f);
    const double middle = std::fabs(double(c.rect.z) * (area.s1 - area.s0) / c.texSize.x *
                                    double(c.rect.w) * (area.t1 - area.t0) / c.texSize.y);
    const double whole = std::fabs(double(c.rect.z) * double(c.rect.w));
    EXPECT_NEAR(cellArea + middle, whole, 1e-5 * whole);
}

INSTANTIATE_TEST_SUITE_P(
    Quads, QuadCells,
    ::testing::Values(
        CellCase{"FullScreen", {0, 0, 640, 480}, {0, 0, 0}, {1, 1, 0}, 1.25f, true},
        CellCase{"Magnified", {0, 0, 640, 480}, {0, 0, 0}, {1, 1, 0}, 3.0f, true},
        CellCase{"MirroredAndFlipped", {10, 20, 300, 200}, {1, 1, 0}, {-1, -1, 0}, 2.0f, true},
        CellCase{
            "PartOfTheTexture", {0, 0, 100, 100}, {0.05f, 0.1f, 0}, {0.9f, 0.7f, 0}, 4.0f, true},
        CellCase{"TheNextCopy", {0, 0, 650, 487.5f}, {1, 1, 0}, {1, 1, 0}, 1.25f, true},
        CellCase{"TheCopyBelow", {0, 0, 640, 480}, {0, -1, 0}, {1, 1, 0}, 1.0f, true},
        CellCase{"TwoCopies", {0, 0, 640, 480}, {0, 0, 0}, {2, 1, 0}, 1.0f, false},
        CellCase{"ShiftedOffTheTexture", {0, 0, 640, 480}, {0.5f, 0, 0}, {1, 1, 0}, 1.0f, false},
        CellCase{"MissingTheClearArea", {0, 0, 64, 64}, {0, 0, 0}, {0.1f, 0.1f, 0}, 1.0f, false},
        CellCase{"MinifiedBeyondLevelOne", {0, 0, 640, 480}, {0, 0, 0}, {1, 1, 0}, 0.25f, false},
        CellCase{"Empty", {0, 0, 0, 480}, {0, 0, 0}, {1, 1, 0}, 1.0f, false}),
    [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

}  // namespace
