// Raster: the drawing kit of the pictures: polygon shapes, their anti-aliased
// coverage, and a floating-point RGBA canvas to paint them on. The art
// generator paints every image with it; the show paints the final picture's
// words with it when a greeting brings its own.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace art {

struct Pt {
    float x, y;
};
using Contour = std::vector<Pt>;
using Shape = std::vector<Contour>;  // filled by the non-zero winding rule

struct Rgba {
    float r, g, b, a;
};

Rgba mix(Rgba a, Rgba b, float t);
// Colour from 0xRRGGBB and an alpha.
Rgba hex(unsigned rgb, float alpha = 1.0f);

// Basic shapes in design units.
Contour rectangle(float x, float y, float w, float h);
Contour ellipse(float cx, float cy, float rx, float ry, int segments = 72);
Contour roundedRectangle(float x, float y, float w, float h, float radius);
// A polyline widened to a band of the given half width (open ends are cut square).
Contour thickLine(const std::vector<Pt>& line, float halfWidth);
// Reverses a contour, which turns it into a hole under non-zero winding.
Contour reversed(Contour c);
// Maps every point with p -> (a*x + b*y + c, d*x + e*y + f).
Shape transformed(const Shape& s, float a, float b, float c, float d, float e, float f);

// Per-pixel coverage (0..1) of a shape.
struct Mask {
    int width = 0, height = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the pixels outside [x0, x1) x [y0, y1) are 0
    std::vector<float> cov;
    float At(int x, int y) const { return cov[size_t(y) * width + x]; }
};
// Coverage of both masks (same size).
Mask intersect(Mask a, const Mask& b);
// Coverage of `a` outside `b` (same size).
Mask subtract(Mask a, const Mask& b);

// A colour channel (0..1, clamped) as a byte, rounded to the nearest.
uint8_t channelByte(float v);

// RGBA canvas with straight alpha. Shapes are given in design units, mapped
// to pixels by (x * scaleX, y * scaleY), so a picture can be drawn in its
// display proportions and stored at power-of-two sizes. A canvas may hold
// only a part of such a picture: the pixels from (originX, originY) on, so
// that it paints them as the whole picture's canvas would.
class Canvas {
public:
    Canvas(int width, int height, float scaleX, float scaleY, int originX = 0, int originY = 0);

    int Width() const { return w; }
    int Height() const { return h; }
    // Coverage of a shape (non-zero winding), 4 sub-scanlines per pixel row,
    // exact horizontal coverage.
    Mask Coverage(const Shape& shape) const;
    // Paints `color(x, y)` (x, y in design units) over the canvas where the
    // mask covers it, source over.
    void Paint(const Mask& mask, const std::function<Rgba(float, float)>& color);
    void Fill(const Shape& shape, Rgba color);
    // Every pixel: color(x, y) in design units, replacing what was there.
    void Background(const std::function<Rgba(float, float)>& color);
    // A soft glow: the mask blurred by `radius` design units painted below
    // what follows, in `color` with the given strength.
    void Glow(const Mask& mask, float radius, Rgba color);
    // Pixel (x, y) of the canvas, counted from its own top-left corner.
    Rgba& Pixel(int x, int y) { return data[size_t(y) * w + x]; }
    const Rgba& Pixel(int x, int y) const { return data[size_t(y) * w + x]; }

private:
    int w, h;
    float sx, sy;
    int ox, oy;
    std::vector<Rgba> data;
};

}  // namespace art
