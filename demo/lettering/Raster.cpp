// Raster: scanline coverage of polygon shapes and source-over painting.
#include "demo/lettering/Raster.h"

#include <algorithm>
#include <cmath>

namespace art {

// Interpolates each channel, alpha included: t 0 gives `a` and t 1 gives `b`. `t` is not clamped.
Rgba mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// For example, hex(0x40e8ff, 0.9f) gives r 64/255 ≈ 0.251, g 232/255 ≈ 0.910, b 1.0 and alpha 0.9.
Rgba hex(unsigned rgb, float alpha) {
    return {float((rgb >> 16) & 255) / 255.0f, float((rgb >> 8) & 255) / 255.0f,
            float(rgb & 255) / 255.0f, alpha};
}

Contour rectangle(float x, float y, float w, float h) {
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
}

// Returns `segments` points evenly spaced from angle 0 at (cx + rx, cy); the first point is not
// repeated, because Coverage closes each contour itself. A `segments` of 0 gives an empty contour.
Contour ellipse(float cx, float cy, float rx, float ry, int segments) {
    Contour c;
    for (int i = 0; i < segments; ++i) {
        const double a = 2.0 * M_PI * i / segments;
        c.push_back({cx + rx * float(std::cos(a)), cy + ry * float(std::sin(a))});
    }
    return c;
}

// Four quarter arcs of 9 points each (36 points in all), centred r inside each corner. Consecutive
// arcs are joined by the straight edges between their end points.
Contour roundedRectangle(float x, float y, float w, float h, float r) {
    Contour c;
    const float cx[4] = {x + w - r, x + w - r, x + r, x + r};
    const float cy[4] = {y + r, y + h - r, y + h - r, y + r};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i <= 8; ++i) {
            const double a = M_PI * (-0.5 + 0.5 * k) + (M_PI * 0.5) * i / 8;
            c.push_back({cx[k] + r * float(std::cos(a)), cy[k] + r * float(std::sin(a))});
        }
    }
    return c;
}

// Each point is pushed `hw` along the normal of the direction from its previous to its next
// neighbour; the end points use their one neighbour. The left side forward, then the right side
// backward, make one closed outline. A zero-length direction leaves dx and dy at 0, so that point
// gets no offset.
Contour thickLine(const std::vector<Pt>& line, float hw) {
    Contour left, right;
    const size_t n = line.size();
    for (size_t i = 0; i < n; ++i) {
        const Pt a = line[i > 0 ? i - 1 : i];
        const Pt b = line[i + 1 < n ? i + 1 : i];
        float dx = b.x - a.x, dy = b.y - a.y;
        const float len = std::sqrt(dx * dx + dy * dy);
        if (len > 0) dx /= len, dy /= len;
        left.push_back({line[i].x - dy * hw, line[i].y + dx * hw});
        right.push_back({line[i].x + dy * hw, line[i].y - dx * hw});
    }
    Contour c = left;
    for (size_t i = n; i-- > 0;) c.push_back(right[i]);
    return c;
}

// Reversing flips the contour's winding, so under the non-zero rule, where it overlaps a contour
// of the other direction, the two cancel.
Contour reversed(Contour c) {
    std::reverse(c.begin(), c.end());
    return c;
}

// Maps each point to (a x + b y + c, d x + e y + f). For example, placeText's (size, 0, x, 0,
// -size, y) takes em point (1, 1) to (x + size, y - size), turning y-up em space into y-down
// units.
Shape transformed(const Shape& s, float a, float b, float c, float d, float e, float f) {
    Shape out = s;
    for (Contour& contour : out)
        for (Pt& p : contour) p = {a * p.x + b * p.y + c, d * p.x + e * p.y + f};
    return out;
}

// Multiplies the coverage pixel by pixel, so both masks need the same canvas size. The bounds
// become the overlap of both boxes, with x1 and y1 held at least at x0 and y0, so an empty overlap
// has zero size.
Mask intersect(Mask a, const Mask& b) {
    for (size_t i = 0; i < a.cov.size() && i < b.cov.size(); ++i) a.cov[i] *= b.cov[i];
    a.x0 = std::max(a.x0, b.x0), a.y0 = std::max(a.y0, b.y0);
    a.x1 = std::max(a.x0, std::min(a.x1, b.x1)), a.y1 = std::max(a.y0, std::min(a.y1, b.y1));
    return a;
}

// Only the coverage changes; `a`'s bounds stay as they were.
Mask subtract(Mask a, const Mask& b) {
    for (size_t i = 0; i < a.cov.size() && i < b.cov.size(); ++i) a.cov[i] *= 1.0f - b.cov[i];
    return a;
}

// For example, 0.5 becomes 127.5, which lround takes to 128.
uint8_t channelByte(float v) {
    return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Pixels start transparent black. `sx` and `sy` turn units into pixels, and `ox` and `oy` are this
// canvas's pixel offset within the whole picture.
Canvas::Canvas(int width, int height, float scaleX, float scaleY, int originX, int originY)
    : w(width),
      h(height),
      sx(scaleX),
      sy(scaleY),
      ox(originX),
      oy(originY),
      data(size_t(width) * height, Rgba{0, 0, 0, 0}) {}

namespace {

// Stored with y0 below y1 in value. `dir` is +1 where the contour runs toward larger y and -1
// where it runs back, so summing `dir` along a scanline gives the winding number.
struct Edge {
    float x0, y0, x1, y1;
    int dir;
};

// Adds coverage `weight` for the pixel span [a, b) of one row.
void addSpan(float* row, int width, float a, float b, float weight) {
    a = std::max(a, 0.0f);
    b = std::min(b, float(width));
    if (b <= a) return;
    const int ia = int(a), ib = int(b);
    if (ia == ib) {
        row[ia] += (b - a) * weight;
        return;
    }
    row[ia] += (float(ia + 1) - a) * weight;
    for (int x = ia + 1; x < ib; ++x) row[x] += weight;
    // `b` may equal `width` after clipping, so `ib` can lie one past the row.
    if (ib < width) row[ib] += (b - float(ib)) * weight;
}

}  // namespace

// Each row is sampled on 4 sub-scanlines at their centres. The crossings of each sub-scanline are
// sorted, and every interval with non-zero winding adds a quarter of its covered width to the row.
// Horizontal edges never cross a scanline and are skipped, but still widen the bounds.
Mask Canvas::Coverage(const Shape& shape) const {
    Mask m;
    m.width = w;
    m.height = h;
    m.cov.assign(size_t(w) * h, 0.0f);
    std::vector<Edge> edges;
    float minX = float(w), maxX = 0, minY = float(h), maxY = 0;
    for (const Contour& c : shape) {
        for (size_t i = 0; i < c.size(); ++i) {
            const Pt a = c[i], b = c[(i + 1) % c.size()];
            // (Subtracting an origin of 0 changes no bit.)
            const float ax = a.x * sx - float(ox), bx = b.x * sx - float(ox);
            const float ay = a.y * sy - float(oy), by = b.y * sy - float(oy);
            minX = std::min(minX, ax), maxX = std::max(maxX, ax);
            minY = std::min(minY, ay), maxY = std::max(maxY, ay);
            if (ay == by) continue;
            if (ay < by)
                edges.push_back({ax, ay, bx, by, 1});
            else
                edges.push_back({bx, by, ax, ay, -1});
        }
    }
    if (edges.empty()) return m;
    m.x0 = std::clamp(int(std::floor(minX)), 0, w);
    // One pixel past the ceiling keeps the last partly covered pixel inside the bounds.
    m.x1 = std::clamp(int(std::ceil(maxX)) + 1, m.x0, w);
    m.y0 = std::clamp(int(std::floor(minY)), 0, h);
    m.y1 = std::clamp(int(std::ceil(maxY)) + 1, m.y0, h);
    // Sorting by top edge lets edges join the active list in order as the sub-scanlines move down.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.y0 < b.y0; });

    constexpr int SUB = 4;
    std::vector<std::pair<float, int>> xs;
    std::vector<const Edge*> active;
    size_t next = 0;
    for (int y = m.y0; y < m.y1; ++y) {
        float* row = &m.cov[size_t(y) * w];
        for (int s = 0; s < SUB; ++s) {
            const float sy0 = float(y) + (float(s) + 0.5f) / SUB;
            while (next < edges.size() && edges[next].y0 <= sy0) active.push_back(&edges[next++]);
            xs.clear();
            size_t keep = 0;
            for (const Edge* e : active) {
                if (e->y1 <= sy0) continue;
                active[keep++] = e;
                if (e->y0 > sy0) continue;
                const float t = (sy0 - e->y0) / (e->y1 - e->y0);
                xs.push_back({e->x0 + (e->x1 - e->x0) * t, e->dir});
            }
            active.resize(keep);
            std::sort(xs.begin(), xs.end());
            int winding = 0;
            // For example, crossings at 2.3 (+1) and 5.7 (-1) give winding 1 between them: pixels
            // 2 and 5 get 0.7 × 0.25 each, and pixels 3 and 4 get 0.25 each.
            for (size_t i = 0; i + 1 < xs.size(); ++i) {
                winding += xs[i].second;
                if (winding != 0) addSpan(row, w, xs[i].first, xs[i + 1].first, 1.0f / SUB);
            }
        }
        for (int x = m.x0; x < m.x1; ++x) row[x] = std::min(row[x], 1.0f);
    }
    return m;
}

// Source-over with unpremultiplied colours; `color` is asked at each pixel centre in units. For
// example, a source alpha of 0.5 over an opaque pixel gives outA 1 and k 0.5: an even mix.
void Canvas::Paint(const Mask& mask, const std::function<Rgba(float, float)>& color) {
    for (int y = mask.y0; y < mask.y1; ++y) {
        for (int x = mask.x0; x < mask.x1; ++x) {
            const float c = mask.At(x, y);
            if (c <= 0.0f) continue;
            Rgba s = color((float(x + ox) + 0.5f) / sx, (float(y + oy) + 0.5f) / sy);
            s.a *= c;
            Rgba& d = Pixel(x, y);
            const float outA = s.a + d.a * (1.0f - s.a);
            if (outA <= 0.0f) continue;
            const float k = d.a * (1.0f - s.a);
            d = {(s.r * s.a + d.r * k) / outA, (s.g * s.a + d.g * k) / outA,
                 (s.b * s.a + d.b * k) / outA, outA};
        }
    }
}

void Canvas::Fill(const Shape& shape, Rgba color) {
    Paint(Coverage(shape), [color](float, float) { return color; });
}

void Canvas::Background(const std::function<Rgba(float, float)>& color) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            Pixel(x, y) = color((float(x + ox) + 0.5f) / sx, (float(y + oy) + 0.5f) / sy);
}

// The radius in units becomes a half-width in pixels per box; with `sx` = 1024/650 ≈ 1.575 and
// radius 8, rx is int(6.3) = 6, a 13-pixel box. The blur covers the whole canvas, not just the
// mask's box. The coverage is scaled by the colour's alpha, capped at 1, and painted in the colour
// made opaque.
void Canvas::Glow(const Mask& mask, float radius, Rgba color) {
    // Three box blurs in each direction approximate a Gaussian.
    Mask m = mask;
    std::vector<float> tmp(m.cov.size());
    const int rx = std::max(1, int(radius * sx / 2)), ry = std::max(1, int(radius * sy / 2));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            float sum = 0;
            const float* src = &m.cov[size_t(y) * w];
            // A running sum over the box, with pixels outside the canvas counted as 0.
            for (int x = -rx; x < w + rx; ++x) {
                if (x + rx < w) sum += src[x + rx];
                if (x - rx - 1 >= 0) sum -= src[x - rx - 1];
                if (x >= 0 && x < w) tmp[size_t(y) * w + x] = sum / float(2 * rx + 1);
            }
        }
        for (int x = 0; x < w; ++x) {
            float sum = 0;
            for (int y = -ry; y < h + ry; ++y) {
                if (y + ry < h) sum += tmp[size_t(y + ry) * w + x];
                if (y - ry - 1 >= 0) sum -= tmp[size_t(y - ry - 1) * w + x];
                if (y >= 0 && y < h) m.cov[size_t(y) * w + x] = sum / float(2 * ry + 1);
            }
        }
    }
    for (float& c : m.cov) c = std::min(1.0f, c * color.a);
    // The blur spreads coverage beyond the mask's box, so the bounds become the whole canvas.
    m.x0 = 0, m.y0 = 0, m.x1 = w, m.y1 = h;
    Paint(m, [color](float, float) { return Rgba{color.r, color.g, color.b, 1.0f}; });
}

}  // namespace art
