// The mipmap chain on the CPU, texel for texel what GLU makes for sides that
// are powers of two, and GLU's box-filter scaling for the other sides.
#include "render/Mipmaps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

bool isPowerOfTwo(int32_t n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// The next level: each texel the rounded mean of the 2 x 2 block above it
// or, once a side is down to 1, the mean of the two texels along the other
// side, rounded down.
void halveLevel(const uint8_t* from, int32_t w, int32_t h, int c, uint8_t* to) {
    if (w > 1 && h > 1) {
        const size_t row = static_cast<size_t>(w) * c;
        for (int32_t y = 0; y < h / 2; ++y) {
            const uint8_t* upper = from + 2 * static_cast<size_t>(y) * row;
            const uint8_t* lower = upper + row;
            for (int32_t x = 0; x < w / 2; ++x, upper += 2 * c, lower += 2 * c, to += c) {
                for (int k = 0; k < c; ++k) {
                    to[k] = static_cast<uint8_t>(
                        (upper[k] + upper[c + k] + lower[k] + lower[c + k] + 2) >> 2);
                }
            }
        }
        return;
    }
    const int32_t texels = std::max(w, h) / 2;
    for (int32_t i = 0; i < texels; ++i, from += 2 * c, to += c) {
        for (int k = 0; k < c; ++k) to[k] = static_cast<uint8_t>((from[k] + from[c + k]) >> 1);
    }
}

// Scales w x h texels to ow x oh: each output texel is the area-weighted
// mean of the input texels under its footprint, rounded down.
void scaleImage(const uint8_t* in, int32_t w, int32_t h, int c, uint8_t* out, int32_t ow,
                int32_t oh) {
    const double convY = static_cast<double>(h) / oh, convX = static_cast<double>(w) / ow;
    const double area = convX * convY;
    for (int32_t i = 0; i < oh; ++i) {
        const double lowY = convY * i, highY = convY * (i + 1);
        for (int32_t j = 0; j < ow; ++j) {
            const double lowX = convX * j, highX = convX * (j + 1);
            double totals[4] = {0, 0, 0, 0};
            for (int32_t y = static_cast<int32_t>(lowY); y < highY; ++y) {
                const double partY = std::min(highY, y + 1.0) - std::max(lowY, double(y));
                const int32_t row = std::min(y, h - 1);
                for (int32_t x = static_cast<int32_t>(lowX); x < highX; ++x) {
                    const double part =
                        (std::min(highX, x + 1.0) - std::max(lowX, double(x))) * partY;
                    const uint8_t* texel =
                        in + (static_cast<size_t>(row) * w + std::min(x, w - 1)) * c;
                    for (int k = 0; k < c; ++k) totals[k] += texel[k] * part;
                }
            }
            uint8_t* to = out + (static_cast<size_t>(i) * ow + j) * c;
            for (int k = 0; k < c; ++k) {
                to[k] = static_cast<uint8_t>(std::clamp(totals[k] / area, 0.0, 255.0));
            }
        }
    }
}

}  // namespace

int32_t mipmapSide(int32_t side) {
    if (side < 1) return 0;
    int32_t power = 1;
    while (power < side && power <= (1 << 29)) power *= 2;
    // Between power / 2 and power: the nearer, ties going up.
    return (power - side <= side - power / 2) ? power : power / 2;
}

bool buildMipmaps(const uint8_t* pixels, int32_t w, int32_t h, int c, int32_t maxSide,
                  MipmapSink sink, void* context) {
    if (pixels == nullptr || w < 1 || h < 1 || c < 1 || c > 4 || maxSide < 1) return false;
    int32_t pw = mipmapSide(w), ph = mipmapSide(h);
    while (pw > maxSide || ph > maxSide) {
        pw = std::max(pw / 2, 1);
        ph = std::max(ph / 2, 1);
    }
    std::vector<uint8_t> scaled;
    const uint8_t* above = pixels;
    if (pw != w || ph != h) {
        scaled.resize(static_cast<size_t>(pw) * ph * c);
        if (pw * 2 == w && ph * 2 == h && isPowerOfTwo(w) && isPowerOfTwo(h)) {
            halveLevel(pixels, w, h, c, scaled.data());
        } else {
            scaleImage(pixels, w, h, c, scaled.data(), pw, ph);
        }
        above = scaled.data();
    }
    w = pw;
    h = ph;
    sink(context, 0, w, h, above);

    const size_t firstBytes =
        static_cast<size_t>(std::max(w / 2, 1)) * static_cast<size_t>(std::max(h / 2, 1)) * c;
    std::vector<uint8_t> levels[2] = {std::vector<uint8_t>(firstBytes),
                                      std::vector<uint8_t>(firstBytes / 2 + c)};
    for (int level = 1; w > 1 || h > 1; ++level) {
        uint8_t* next = levels[(level - 1) % 2].data();
        halveLevel(above, w, h, c, next);
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        sink(context, level, w, h, next);
        above = next;
    }
    return true;
}
