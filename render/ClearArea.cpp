#include "render/ClearArea.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/resources/Image.h"
#include "render/Mipmaps.h"

namespace {

// A texture coordinate's reach, in texels of level 0 of the scaled chain:
// a sample at level 1 weighs the two level-1 texels around it (1.5 level-1
// texels, 3 of level 0, from the edge of a clear level-1 run), a clear
// level-1 texel needs its whole 2 x 2 block clear (1 more), and 2 more keep
// rounding and a driver's own scaling on the safe side.
constexpr float LEVEL_TEXELS_MARGIN = 6.0f;
// Scaling to powers of two mixes each scaled texel from the source texels
// under it: one source texel more.
constexpr float SOURCE_TEXELS_MARGIN = 1.0f;
// Too small a clear area is not worth eight cells.
constexpr float SMALLEST_SHARE = 1.0f / 16.0f;
// With the nearest mipmap, level 1 serves up to 2^1.5 texels a pixel; a
// little under that.
constexpr float MOST_TEXELS_PER_PIXEL = 2.5f;

// The fractions of [from, from + extent) where [low, high] lies, sorted;
// false when the span misses it or does not lie within one copy of the
// texture (any whole number of copies from the first: it repeats).
bool spanFractions(float from, float extent, float low, float high, float& a, float& b) {
    if (!(extent != 0.0f)) return false;
    const float first = std::min(from, from + extent), last = std::max(from, from + extent);
    const float copy = std::floor(first);
    if (!(last - copy <= 1.0f)) return false;
    a = (low + copy - from) / extent;
    b = (high + copy - from) / extent;
    if (a > b) std::swap(a, b);
    a = std::clamp(a, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
    return b > a;
}

}  // namespace

TexelRect largestClearRect(const uint8_t* rgba, int32_t w, int32_t h) {
    TexelRect best;
    if (rgba == nullptr || w <= 0 || h <= 0) return best;
    // Row by row, the clear run above each column, and the largest rectangle
    // under that skyline (a stack of rising heights).
    std::vector<int32_t> run(static_cast<size_t>(w) + 1, 0);  // a 0 sentinel at the end
    std::vector<int32_t> stack;
    int64_t bestArea = 0;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = rgba + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
        for (int32_t x = 0; x < w; ++x) run[x] = row[x * 4 + 3] == 0 ? run[x] + 1 : 0;
        stack.clear();
        for (int32_t x = 0; x <= w; ++x) {
            while (!stack.empty() && run[stack.back()] >= run[x]) {
                const int32_t height = run[stack.back()];
                stack.pop_back();
                const int32_t left = stack.empty() ? 0 : stack.back() + 1;
                const int64_t area = static_cast<int64_t>(height) * (x - left);
                if (height > 0 && area > bestArea) {
                    bestArea = area;
                    best = {left, y + 1 - height, x, y + 1};
                }
            }
            stack.push_back(x);
        }
    }
    return best;
}

ClearArea clearAreaOf(const Image& image, int32_t maxTextureSide) {
    ClearArea area;
    if (image.bitsPerPixel != 32 || image.pixels == nullptr || image.width <= 0 ||
        image.height <= 0 || maxTextureSide < 1) {
        return area;
    }
    const TexelRect clear = largestClearRect(image.pixels, image.width, image.height);
    if (clear.x1 <= clear.x0 || clear.y1 <= clear.y0) return area;
    // Level 0 as buildMipmaps (and GLU) sizes it: both sides halved together
    // until both fit.
    area.levelWidth = mipmapSide(image.width);
    area.levelHeight = mipmapSide(image.height);
    while (area.levelWidth > maxTextureSide || area.levelHeight > maxTextureSide) {
        area.levelWidth = std::max(area.levelWidth / 2, 1);
        area.levelHeight = std::max(area.levelHeight / 2, 1);
    }
    const float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
    const float marginS =
        LEVEL_TEXELS_MARGIN / static_cast<float>(area.levelWidth) + SOURCE_TEXELS_MARGIN / w;
    const float marginT =
        LEVEL_TEXELS_MARGIN / static_cast<float>(area.levelHeight) + SOURCE_TEXELS_MARGIN / h;
    area.s0 = static_cast<float>(clear.x0) / w + marginS;
    area.s1 = static_cast<float>(clear.x1) / w - marginS;
    area.t0 = static_cast<float>(clear.y0) / h + marginT;
    area.t1 = static_cast<float>(clear.y1) / h - marginT;
    if (area.empty() || (area.s1 - area.s0) * (area.t1 - area.t0) < SMALLEST_SHARE) {
        return ClearArea{};
    }
    return area;
}

QuadCell wholeQuad(Vec4 rect, Vec4 texOrigin, Vec4 texSize) {
    return {rect.x,      rect.y,      rect.x + rect.z,         rect.y + rect.w,
            texOrigin.x, texOrigin.y, texOrigin.x + texSize.x, texOrigin.y + texSize.y};
}

int cellsAroundClearArea(const ClearArea& area, Vec4 rect, Vec4 texOrigin, Vec4 texSize,
                         float pixelsX, float pixelsY, QuadCell (&cells)[8]) {
    if (area.empty()) return 0;
    float a[2], b[2];
    if (!spanFractions(texOrigin.x, texSize.x, area.s0, area.s1, a[0], b[0]) ||
        !spanFractions(texOrigin.y, texSize.y, area.t0, area.t1, a[1], b[1])) {
        return 0;
    }
    if ((b[0] - a[0]) * (b[1] - a[1]) < SMALLEST_SHARE) return 0;
    // Texels a window pixel spans, along each side.
    const float acrossX = std::fabs(rect.z * pixelsX), acrossY = std::fabs(rect.w * pixelsY);
    if (!(acrossX > 0.0f && acrossY > 0.0f)) return 0;
    const float texelsX = std::fabs(texSize.x) * static_cast<float>(area.levelWidth) / acrossX;
    const float texelsY = std::fabs(texSize.y) * static_cast<float>(area.levelHeight) / acrossY;
    if (!(std::max(texelsX, texelsY) <= MOST_TEXELS_PER_PIXEL)) return 0;

    const QuadCell whole = wholeQuad(rect, texOrigin, texSize);
    const float xs[4] = {whole.x0, rect.x + rect.z * a[0], rect.x + rect.z * b[0], whole.x1};
    const float ys[4] = {whole.y0, rect.y + rect.w * a[1], rect.y + rect.w * b[1], whole.y1};
    const float ss[4] = {whole.s0, texOrigin.x + texSize.x * a[0], texOrigin.x + texSize.x * b[0],
                         whole.s1};
    const float ts[4] = {whole.t0, texOrigin.y + texSize.y * a[1], texOrigin.y + texSize.y * b[1],
                         whole.t1};
    int count = 0;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1) continue;
            if (xs[i] == xs[i + 1] || ys[j] == ys[j + 1]) continue;
            cells[count++] = {xs[i], ys[j], xs[i + 1], ys[j + 1],
                              ss[i], ts[j], ss[i + 1], ts[j + 1]};
        }
    }
    return count;
}
