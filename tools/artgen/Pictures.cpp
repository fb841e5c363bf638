// Pictures: every image is painted from code with the Raster kit; shapes are
// laid out in display units and stored at power-of-two sizes.
#include "tools/artgen/Pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "demo/lettering/Raster.h"
#include "tools/artgen/Glyphs.h"
#include "tools/artgen/Meshes.h"

namespace art {
namespace {

// A small deterministic generator for scattered decorations.
struct Lcg {
    uint32_t state;
    float Next() {
        state = state * 1664525u + 1013904223u;
        return float(state >> 8) / float(1u << 24);
    }
    float Range(float a, float b) { return a + (b - a) * Next(); }
};

float smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A piecewise-linear colour ramp over t in 0..1.
struct Stop {
    float t;
    Rgba c;
};
Rgba ramp(const std::vector<Stop>& stops, float t) {
    if (t <= stops.front().t) return stops.front().c;
    for (size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].t)
            return mix(stops[i - 1].c, stops[i].c,
                       (t - stops[i - 1].t) / (stops[i].t - stops[i - 1].t));
    return stops.back().c;
}

// The chrome gradient of the logo lettering; `t` runs from the top of the
// letters (0) to the baseline (1), `h` is where the horizon line sits.
Rgba chrome(float t, float h) {
    if (t < h)
        return ramp({{0.0f, hex(0x14104a)},
                     {0.35f * h, hex(0x3a58c8)},
                     {0.8f * h, hex(0xa8c8ff)},
                     {h, hex(0xffffff)}},
                    t);
    return ramp({{h, hex(0x3a0c2a)},
                 {h + 0.12f * (1 - h), hex(0x8a1c3a)},
                 {h + 0.55f * (1 - h), hex(0xff7a1a)},
                 {1.0f, hex(0xffe884)}},
                t);
}

Shape one(Contour c) {
    return Shape{std::move(c)};
}

// The canvas as a 24- or 32-bit picture. Fully transparent pixels take
// `matte` as colour so that filtered edges blend towards it.
tgaw::Picture toPicture(const Canvas& canvas, int bits, Rgba matte = {0, 0, 0, 0}) {
    tgaw::Picture pic(canvas.Width(), canvas.Height(), bits);
    for (int y = 0; y < canvas.Height(); ++y) {
        for (int x = 0; x < canvas.Width(); ++x) {
            Rgba c = canvas.Pixel(x, y);
            uint8_t* p = pic.At(x, y);
            if (bits == 32 && c.a <= 0.002f) c = {matte.r, matte.g, matte.b, 0.0f};
            p[0] = channelByte(c.r);
            p[1] = channelByte(c.g);
            p[2] = channelByte(c.b);
            if (bits == 32) p[3] = channelByte(c.a);
        }
    }
    return pic;
}

}  // namespace

// ---------------------------------------------------------------------------
// Mesh textures

tgaw::Picture letterTexture() {
    constexpr int N = 512;
    Canvas c(N, N, N, N);  // design units are texture coordinates
    c.Background([](float u, float v) {
        if (v < 0.5f) {  // front faces: chrome
            const float t = std::clamp((v - FRONT_V0) / (FRONT_V1 - FRONT_V0), 0.0f, 1.0f);
            (void)u;
            return chrome(t, FRONT_HORIZON);
        }
        if (v < 0.75f) {  // bevels: a bright golden rim, brightest at the face
            const float t = std::clamp((v - BEVEL_V0) / (BEVEL_V1 - BEVEL_V0), 0.0f, 1.0f);
            return ramp({{0.0f, hex(0xfff6d0)},
                         {0.35f, hex(0xffd050)},
                         {0.8f, hex(0xd07a10)},
                         {1.0f, hex(0x8a3a08)}},
                        t);
        }
        // side walls: deep violet with a neon seam near the front and
        // stripes along the outline
        const float t = std::clamp((v - SIDE_V0) / (SIDE_V1 - SIDE_V0), 0.0f, 1.0f);
        Rgba col = mix(hex(0x5a1a78), hex(0x1c0838), t);
        const float seam = std::exp(-std::pow((t - 0.12f) / 0.05f, 2.0f));
        col = mix(col, hex(0xff4fb8), seam * 0.9f);
        const float stripe =
            smooth(0.92f, 0.97f, 0.5f + 0.5f * std::cos(u * 2.0f * float(M_PI) * 8.0f));
        col = mix(col, hex(0x8a4ad0), stripe * 0.5f * (1 - seam));
        return col;
    });
    return toPicture(c, 24);
}

tgaw::Picture boingTexture() {
    constexpr int W = 512, H = 256, COLS = 16, ROWS = 8;
    Canvas c(W, H, W, H);
    c.Background([](float u, float v) {
        // 4 x 4 supersampling keeps the checker edges soft
        float red = 0;
        for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx) {
                const float uu = u + (float(sx) - 1.5f) / (4.0f * W);
                const float vv = v + (float(sy) - 1.5f) / (4.0f * H);
                const int cell = int(std::floor(uu * COLS)) + int(std::floor(vv * ROWS));
                red += (cell & 1) ? 0.0f : 1.0f / 16.0f;
            }
        const float shade = 0.92f + 0.08f * std::sin(v * float(M_PI));
        Rgba col = mix(hex(0xf6f2ee), hex(0xd8102a), red);
        col.r *= shade, col.g *= shade, col.b *= shade;
        return col;
    });
    return toPicture(c, 24);
}

tgaw::Picture planeTexture() {
    // PLANE_BANDS tiles stacked, band b for the b-th row of wall tiles from
    // the top: dark violet with a bright grid line on the tile's edges, a
    // faint sub-grid and a glow around the lines. Going down the wall the
    // colours cool from pink to deep blue, continuously from band to band.
    constexpr int N = 256;
    Canvas c(N, N * PLANE_BANDS, N, N);  // design units: tiles
    c.Background([](float u, float v) {
        auto lineDist = [](float x, float period) {
            const float f = x / period - std::floor(x / period);
            return std::min(f, 1 - f) * period;
        };
        const float t = std::clamp(v / PLANE_BANDS, 0.0f, 1.0f);  // 0 top .. 1 bottom
        const float d = std::min(lineDist(u, 1.0f), lineDist(v, 1.0f));
        const float dSub = std::min(lineDist(u, 0.25f), lineDist(v, 0.25f));
        Rgba col = ramp({{0.0f, hex(0x3c1060)}, {0.4f, hex(0x2a0c4c)}, {1.0f, hex(0x080420)}}, t);
        const Rgba sub = mix(hex(0x8a30b0), hex(0x2a3090), t);
        const Rgba glow =
            ramp({{0.0f, hex(0xff50c0)}, {0.45f, hex(0xb02ab0)}, {1.0f, hex(0x3048d0)}}, t);
        const Rgba core =
            ramp({{0.0f, hex(0xffb8f0)}, {0.4f, hex(0xff70e0)}, {1.0f, hex(0x68a0ff)}}, t);
        col = mix(col, sub, std::exp(-dSub * dSub / (0.004f * 0.004f)) * 0.45f);
        col = mix(col, glow, std::exp(-d * d / (0.04f * 0.04f)) * 0.6f);
        col = mix(col, core, std::exp(-d * d / (0.008f * 0.008f)));
        return col;
    });
    return toPicture(c, 24);
}

// ---------------------------------------------------------------------------
// Glyph sheet

tgaw::Picture glyphSheet(const Font& mono) {
    // Painted on a 256 grid and doubled, so the nearest mipmap level at the
    // usual window sizes is the crisp pixel font itself. On the 256 grid a
    // cell is 16 texels wide with its window at columns 2..17, and a band
    // is 21.33 texels high with its window at rows 0..18. Ink (fill plus a
    // one-texel outline) stays in columns 4..17 and rows 1..17, so that even
    // the 128-texel mipmap level (two grid texels per texel) keeps each
    // window free of its neighbours' ink.
    constexpr int G = SHEET_SIZE / 2;
    constexpr int FILL_X0 = 5, FILL_X1 = 16, FILL_Y0 = 2, FILL_Y1 = 16;  // inclusive

    // The largest pixel height whose glyphs all fit the fill box, then the
    // largest width that still fits it: a broad, blocky face that fills the
    // 10.5-unit advance of the printer.
    auto fits = [&](int w, int h, int* baselineOut) {
        int top = -100, bottom = 100, widest = 0;
        for (int ch = 33; ch < 127; ++ch) {
            const GlyphBitmap g = mono.Bitmap(char(ch), w, h);
            if (g.rows == 0) continue;
            top = std::max(top, g.top);
            bottom = std::min(bottom, g.top - g.rows);
            widest = std::max(widest, g.width);
        }
        if (baselineOut) *baselineOut = FILL_Y0 + top;
        return top - bottom <= FILL_Y1 - FILL_Y0 + 1 && widest <= FILL_X1 - FILL_X0 + 1;
    };
    int pxH = 22;
    while (pxH > 8 && !fits(8, pxH, nullptr)) --pxH;
    int pxW = 8;
    while (pxW < 40 && fits(pxW + 1, pxH, nullptr)) ++pxW;
    int baseline = 0;
    fits(pxW, pxH, &baseline);

    std::vector<uint8_t> fill(G * G, 0);
    for (int ch = 32; ch < 127; ++ch) {
        const int cell = ch - 32;
        const int cellX = (cell % 16) * 16;
        const int bandY = int(std::floor((cell / 16) * (G / 12.0)));
        const GlyphBitmap g = mono.Bitmap(char(ch), pxW, pxH);
        // centre the ink horizontally in the fill box
        const int x0 = cellX + FILL_X0 + (FILL_X1 - FILL_X0 + 1 - g.width) / 2;
        const int y0 = bandY + baseline - g.top;
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                if (g.bits[size_t(y) * g.width + x]) fill[size_t(y0 + y) * G + x0 + x] = 1;
    }

    tgaw::Picture sheet(SHEET_SIZE, SHEET_SIZE, 32);
    for (int y = 0; y < SHEET_SIZE; ++y) {
        for (int x = 0; x < SHEET_SIZE; ++x) {
            const int gx = x / 2, gy = y / 2;
            uint8_t* p = sheet.At(x, y);
            p[0] = p[1] = p[2] = p[3] = 0;
            if (fill[size_t(gy) * G + gx]) {
                // a warm white, slightly golden towards the bottom of the band
                const float bandPos = std::fmod(float(gy), G / 12.0f) / 19.0f;
                const Rgba c = mix(hex(0xffffff), hex(0xffd36a), smooth(0.35f, 0.9f, bandPos));
                p[0] = uint8_t(c.r * 255), p[1] = uint8_t(c.g * 255), p[2] = uint8_t(c.b * 255),
                p[3] = 255;
                continue;
            }
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    const int nx = gx + dx, ny = gy + dy;
                    edge = nx >= 0 && ny >= 0 && nx < G && ny < G && fill[size_t(ny) * G + nx];
                }
            if (edge) p[3] = 255;  // black outline
        }
    }
    return sheet;
}

// ---------------------------------------------------------------------------
// Overlays, laid out in the 640 x 480 overlay units; the full-screen quads
// span 650 x 487.5 units, so what lies beyond 640 x 480 is never seen.

namespace {
constexpr float QUAD_W = 650.0f, QUAD_H = 487.5f;
constexpr float SCREEN_W = 640.0f, SCREEN_H = 480.0f;
}  // namespace

tgaw::Picture borderPicture() {
    constexpr int N = 1024;
    Canvas c(N, N, N / QUAD_W, N / QUAD_H);
    constexpr float T = 11.0f;  // frame width
    const Contour inner = roundedRectangle(T, T, SCREEN_W - 2 * T, SCREEN_H - 2 * T, 14.0f);
    const Shape frame{rectangle(-5, -5, QUAD_W + 10, QUAD_H + 10), reversed(inner)};
    c.Paint(c.Coverage(frame), [](float x, float y) {
        const float d = std::min({x, y, SCREEN_W - x, SCREEN_H - y});
        return mix(hex(0x2c1252), hex(0x12061e), smooth(0.0f, 14.0f, d));
    });
    // neon lines: cyan near the outer edge, pink along the opening
    const Contour outerLine = roundedRectangle(3.0f, 3.0f, SCREEN_W - 6.0f, SCREEN_H - 6.0f, 6.0f);
    const Contour outerLine2 = roundedRectangle(4.2f, 4.2f, SCREEN_W - 8.4f, SCREEN_H - 8.4f, 5.0f);
    c.Fill(Shape{outerLine, reversed(outerLine2)}, hex(0x40e8ff, 0.9f));
    const Contour glowIn = roundedRectangle(T - 1.6f, T - 1.6f, SCREEN_W - 2 * T + 3.2f,
                                            SCREEN_H - 2 * T + 3.2f, 15.5f);
    c.Fill(Shape{glowIn, reversed(inner)}, hex(0xff4fb0));
    // studs along the edges and ornaments in the corners
    for (float x = 40.0f; x < SCREEN_W - 30.0f; x += 40.0f) {
        for (float y : {T * 0.5f + 0.6f, SCREEN_H - T * 0.5f - 0.6f}) {
            c.Fill(one({{x, y - 2.6f}, {x + 2.6f, y}, {x, y + 2.6f}, {x - 2.6f, y}}),
                   hex(0xffd050));
        }
    }
    for (float y = 40.0f; y < SCREEN_H - 30.0f; y += 40.0f) {
        for (float x : {T * 0.5f + 0.6f, SCREEN_W - T * 0.5f - 0.6f}) {
            c.Fill(one({{x, y - 2.6f}, {x + 2.6f, y}, {x, y + 2.6f}, {x - 2.6f, y}}),
                   hex(0xffd050));
        }
    }
    for (float cx : {T, SCREEN_W - T}) {
        for (float cy : {T, SCREEN_H - T}) {
            c.Fill(one(ellipse(cx, cy, 10.0f, 10.0f)), hex(0x12061e));
            c.Fill(Shape{ellipse(cx, cy, 9.0f, 9.0f), reversed(ellipse(cx, cy, 7.4f, 7.4f))},
                   hex(0xff4fb0));
            c.Fill(one({{cx, cy - 5.5f}, {cx + 5.5f, cy}, {cx, cy + 5.5f}, {cx - 5.5f, cy}}),
                   hex(0xffd050));
            c.Fill(one(ellipse(cx, cy, 1.6f, 1.6f)), hex(0xfff6d0));
        }
    }
    return toPicture(c, 32, hex(0x12061e, 0));
}

tgaw::Picture arrowPicture() {
    // Drawn in the 100 x 100 units it covers on screen at (200, 50): a bent
    // arrow coming down from the upper right and pointing left at the end
    // of the first header row.
    constexpr int N = 256;
    Canvas c(N, N, N / 100.0f, N / 100.0f);
    std::vector<Pt> shaft;
    const Pt p0{90, 8}, p1{86, 66}, p2{26, 68};
    for (int i = 0; i <= 40; ++i) {
        const float t = float(i) / 40, u = 1 - t;
        shaft.push_back({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                         u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
    }
    const Contour head{{3, 68}, {30, 50}, {26, 68}, {30, 86}};
    auto grownHead = [&](float k) {
        Contour h;
        for (Pt p : head) h.push_back({16 + (p.x - 16) * k, 68 + (p.y - 68) * k});
        return h;
    };
    // shadow, dark outline, fill, highlight
    c.Fill(transformed(Shape{thickLine(shaft, 8.0f), grownHead(1.3f)}, 1, 0, 3, 0, 1, 3),
           hex(0x000000, 0.45f));
    c.Fill(Shape{thickLine(shaft, 8.0f), grownHead(1.3f)}, hex(0x1a0630));
    const Mask body = c.Coverage(Shape{thickLine(shaft, 5.0f), head});
    c.Paint(body, [](float x, float y) {
        return mix(hex(0xfff070), hex(0xff8a20), smooth(10, 90, y * 0.4f + (100 - x) * 0.6f));
    });
    std::vector<Pt> shine(shaft.begin() + 2, shaft.end() - 6);
    for (Pt& p : shine) p = {p.x - 1.6f, p.y - 1.6f};
    c.Fill(one(thickLine(shine, 1.2f)), hex(0xffffff, 0.8f));
    return toPicture(c, 32, hex(0x1a0630, 0));
}

tgaw::Picture smallArrowPicture() {
    // 27 x 10 units on screen: a wedge pointing down at the author tag.
    constexpr int W = 64, H = 32;
    Canvas c(W, H, W / 27.0f, H / 10.0f);
    c.Fill(one({{0.5f, 0.5f}, {26.5f, 0.5f}, {13.5f, 9.7f}}), hex(0x1a0630));
    const Mask m = c.Coverage(one({{3.2f, 1.8f}, {23.8f, 1.8f}, {13.5f, 8.2f}}));
    c.Paint(m, [](float, float y) { return mix(hex(0xfff070), hex(0xff4fb0), smooth(2, 8, y)); });
    return toPicture(c, 32, hex(0x1a0630, 0));
}

// ---------------------------------------------------------------------------
// Final logo

FinalPicture finalLogoPicture(const Font& sans, const lettering::Glyphs& glyphs) {
    constexpr int N = 1024;
    constexpr float HORIZON = 300.0f;
    Canvas c(N, N, N / QUAD_W, N / QUAD_H);

    // Sky and ground.
    c.Background([](float x, float y) {
        if (y < HORIZON) {
            return ramp({{0.0f, hex(0x07041c)},
                         {150.0f, hex(0x1c0a40)},
                         {240.0f, hex(0x4a1060)},
                         {285.0f, hex(0xa02070)},
                         {300.0f, hex(0xff6a48)}},
                        y);
        }
        // a dark floor with a perspective grid towards (325, HORIZON)
        const float depth = (y - HORIZON) / (QUAD_H - HORIZON);  // 0 far .. 1 near
        Rgba col = mix(hex(0x1a0830), hex(0x0c0418), smooth(0.0f, 0.4f, depth));
        const float z = 1.0f / (depth + 0.02f);  // distance along the floor
        const float fz = z * 1.2f - std::floor(z * 1.2f);
        const float lineZ = std::min(fz, 1 - fz) / (1.2f * z * z) * 60.0f;  // in pixels, about
        const float gx = (x - 325.0f) / (depth + 0.02f) / 60.0f;
        const float fx = gx - std::floor(gx);
        const float lineX = std::min(fx, 1 - fx) * 60.0f * (depth + 0.02f);
        const float line =
            std::max(std::exp(-lineZ * lineZ / 0.6f), std::exp(-lineX * lineX / 0.6f));
        const float fade = 0.25f + 0.2f * smooth(0.0f, 1.0f, depth);
        col = mix(col, hex(0xd03aa8), line * fade);
        // horizon haze
        col = mix(col, hex(0xff5a78), std::exp(-(y - HORIZON) / 5.0f) * 0.8f);
        (void)x;
        return col;
    });

    // Stars.
    Lcg rng{7};
    for (int i = 0; i < 160; ++i) {
        const float x = rng.Range(12, 628), y = rng.Range(12, 250), r = rng.Range(0.4f, 1.3f);
        const float a = rng.Range(0.3f, 1.0f) * (1.0f - y / 300.0f);
        c.Fill(one(ellipse(x, y, r, r, 12)), hex(0xffffff, a));
    }

    // The sun behind the lettering, setting: striped in its lower half and
    // cut by the horizon.
    {
        const float cx = 470.0f, cy = 262.0f, r = 78.0f;
        const Mask disc = c.Coverage(one(ellipse(cx, cy, r, r, 120)));
        Shape stripes;
        for (int k = 0; k < 7; ++k) {
            const float y = cy + 4.0f + k * 6.2f, h = 1.0f + k * 0.7f;
            stripes.push_back(rectangle(cx - r - 2, y, 2 * r + 4, h));
        }
        const Mask sky = c.Coverage(one(rectangle(-5, -5, QUAD_W + 10, HORIZON + 5)));
        const Mask sun = intersect(subtract(disc, c.Coverage(stripes)), sky);
        c.Glow(intersect(disc, sky), 40.0f, hex(0xff3f8e, 0.8f));
        c.Paint(sun, [cy, r](float, float y) {
            return mix(hex(0xfff08a), hex(0xff2f86), smooth(cy - r, cy + r * 0.5f, y));
        });
    }

    // Distant mountains on the horizon.
    {
        Lcg m{3};
        Contour ridge{{-5, HORIZON + 1}};
        for (float x = -5; x <= QUAD_W + 5; x += 14)
            ridge.push_back({x, HORIZON - m.Range(2, 22) * (x < 330 ? 1.0f : 0.6f)});
        ridge.push_back({QUAD_W + 5, HORIZON + 1});
        c.Paint(c.Coverage(one(ridge)), [](float, float y) {
            return mix(hex(0x2a0c3c), hex(0x5a1450), smooth(HORIZON - 22, HORIZON, y));
        });
        c.Fill(one(rectangle(-5, HORIZON - 0.6f, QUAD_W + 10, 1.4f)), hex(0xff8aa0));
    }

    // A calm band behind the page text (rows at y 320 to 436).
    c.Glow(c.Coverage(one(roundedRectangle(60, 314, 568, 128, 10))), 18.0f, hex(0x05010c, 0.6f));

    // Confetti, kept off the header rows and the text band.
    for (int i = 0; i < 140; ++i) {
        const float x = rng.Range(16, 624), y = rng.Range(16, 296);
        if (x < 300 && y > 100 && y < 185) continue;
        const float a = rng.Range(0, 6.283f), len = rng.Range(2.0f, 4.0f),
                    wid = rng.Range(0.8f, 1.6f);
        const Rgba colours[5] = {hex(0xff4fb0), hex(0x40e8ff), hex(0xfff070), hex(0x7aff7a),
                                 hex(0xb070ff)};
        const Rgba col = colours[int(rng.Next() * 5) % 5];
        const float ca = std::cos(a), sa = std::sin(a);
        c.Fill(one({{x - ca * len + sa * wid, y - sa * len - ca * wid},
                    {x + ca * len + sa * wid, y + sa * len - ca * wid},
                    {x + ca * len - sa * wid, y + sa * len + ca * wid},
                    {x - ca * len - sa * wid, y - sa * len + ca * wid}}),
               {col.r, col.g, col.b, 0.85f});
    }

    // A bunch of balloons in the top left corner, clear of the header rows.
    struct Balloon {
        float x, y, r;
        unsigned colour;
    };
    for (const Balloon& b : {Balloon{128, 34, 11, 0xb070ff}, Balloon{40, 44, 15, 0xff3f8e},
                             Balloon{94, 50, 12, 0xffd84a}, Balloon{66, 30, 13, 0x40d8ff}}) {
        std::vector<Pt> string;
        for (int i = 0; i <= 20; ++i) {
            const float t = float(i) / 20;
            string.push_back({b.x + 2.5f * std::sin(t * 9.0f) + t * (84 - b.x) * 0.4f,
                              b.y + b.r * 1.2f + t * (96 - b.y - b.r * 1.2f)});
        }
        c.Fill(one(thickLine(string, 0.6f)), hex(0xd8c8e8, 0.7f));
        c.Fill(one({{b.x, b.y + b.r * 1.1f},
                    {b.x + 3.0f, b.y + b.r * 1.3f + 2},
                    {b.x - 3.0f, b.y + b.r * 1.3f + 2}}),
               hex(b.colour));
        const Rgba base = hex(b.colour);
        c.Paint(c.Coverage(one(ellipse(b.x, b.y, b.r, b.r * 1.2f, 60))),
                [b, base](float x, float y) {
                    const float d =
                        std::hypot(x - (b.x - b.r * 0.35f), y - (b.y - b.r * 0.45f)) / (b.r * 1.6f);
                    return mix(mix(base, hex(0xffffff), 0.55f), mix(base, hex(0x000000), 0.45f),
                               smooth(0.0f, 1.0f, d));
                });
        c.Fill(one(ellipse(b.x - b.r * 0.38f, b.y - b.r * 0.5f, b.r * 0.18f, b.r * 0.3f, 24)),
               hex(0xffffff, 0.7f));
    }

    // The group's name in chrome with an extruded shadow and a neon rim,
    // laid over the place where the 3D letters stand in the camera's final
    // pose, so that the cross-fade turns one into the other.
    {
        const Shape em = sans.Outline("divizev", -0.01f, 0.0f, nullptr);
        const Shape rim = sans.Outline("divizev", -0.01f, 0.045f, nullptr);
        float minX = 1e9f, maxX = -1e9f;
        for (const Contour& ct : em)
            for (Pt p : ct) minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        // Its top stays below the author tag row (y 164 to 176), its
        // shadow above the first page row (y 320).
        constexpr float LEFT = 22.0f, RIGHT = 613.0f, BASE = 300.0f, TOP = 187.0f;
        const float size = std::min((RIGHT - LEFT) / (maxX - minX), (BASE - TOP) / 0.76f);
        const float x0 = (LEFT + RIGHT) * 0.5f - (minX + maxX) * 0.5f * size;
        const float top = BASE - 0.76f * size;
        const Shape letters = placeText(em, x0, BASE, size);
        const Shape border = placeText(rim, x0, BASE, size);
        c.Glow(c.Coverage(border), 14.0f, hex(0xff3fb0, 0.9f));
        for (int k = 9; k >= 1; --k)
            c.Fill(transformed(border, 1, 0, k * 0.7f, 0, 1, k * 0.7f),
                   mix(hex(0x3a0c5a), hex(0x12041e), float(k) / 9));
        c.Fill(border, hex(0xfff0fa));
        c.Paint(c.Coverage(letters), [top](float, float y) {
            const float horizon = (0.76f - 0.547f * 0.5f) / 0.76f;
            return chrome((y - top) / (BASE - top), horizon);
        });
    }

    // The words, "happy birthday" and the name, as the lettering paints
    // them; the show paints a greeting's own words the same way over the
    // picture without them, which the patch gives back.
    const lettering::PixelBox box = lettering::patchBox();
    std::vector<Rgba> bare;
    bare.reserve(size_t(N) * N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) bare.push_back(c.Pixel(x, y));
    lettering::paintWords(c, glyphs, lettering::builtInWords());
    FinalPicture out;
    out.picture = toPicture(c, 24);
    out.wordsPatch = tgaw::Picture(box.Width(), box.Height(), 24);
    for (int y = 0; y < N; ++y) {
        for (int x = 0; x < N; ++x) {
            const Rgba& b = bare[size_t(y) * N + x];
            const uint8_t* p = out.picture.At(x, y);
            const uint8_t without[3] = {channelByte(b.r), channelByte(b.g), channelByte(b.b)};
            const bool inside = x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
            if (!inside) {
                if (p[0] != without[0] || p[1] != without[1] || p[2] != without[2]) {
                    if (!out.spills) out.outside = {x, y};
                    out.spills = true;
                }
                continue;
            }
            uint8_t* d = out.wordsPatch.At(x - box.x0, y - box.y0);
            for (int k = 0; k < 3; ++k) d[k] = uint8_t(p[k] - without[k]);
        }
    }
    return out;
}

// The final picture's sunset in a rounded tile: the sky ramp, the striped sun
// setting behind the horizon and the glowing floor grid, drawn at each size
// from its shapes rather than scaled down, so the small ones stay sharp.
tgaw::Picture iconPicture(int size) {
    constexpr float UNITS = 64.0f;  // design units across the tile
    constexpr float HORIZON = 42.0f;
    const float scale = static_cast<float>(size) / UNITS;
    Canvas c(size, size, scale, scale);
    const Mask tile = c.Coverage(one(roundedRectangle(0, 0, UNITS, UNITS, 12.0f)));
    c.Paint(tile, [](float x, float y) {
        if (y < HORIZON) {
            return ramp({{0.0f, hex(0x07041c)},
                         {18.0f, hex(0x1c0a40)},
                         {32.0f, hex(0x4a1060)},
                         {39.0f, hex(0xa02070)},
                         {HORIZON, hex(0xff6a48)}},
                        y);
        }
        const float depth = (y - HORIZON) / (UNITS - HORIZON);  // 0 far .. 1 near
        Rgba col = mix(hex(0x1a0830), hex(0x0c0418), smooth(0.0f, 0.6f, depth));
        // Grid lines: rows closing in towards the horizon, columns fanning
        // out from the middle.
        const float z = 1.0f / (depth + 0.08f);
        const float fz = z * 0.8f - std::floor(z * 0.8f);
        const float gx = (x - 32.0f) / (depth + 0.08f) / 40.0f;
        const float fx = gx - std::floor(gx);
        const float row = std::min(fz, 1 - fz) / (0.8f * z * z) * 40.0f;
        const float column = std::min(fx, 1 - fx) * 40.0f * (depth + 0.08f);
        const float line = std::max(std::exp(-row * row / 0.8f), std::exp(-column * column / 0.8f));
        col = mix(col, hex(0xd03aa8), line * 0.7f);
        return mix(col, hex(0xff5a78), std::exp(-(y - HORIZON) / 2.0f) * 0.8f);
    });
    // The sun, striped in its lower half and cut by the horizon.
    const float cx = 32.0f, cy = 36.0f, r = 17.0f;
    const Mask disc = intersect(c.Coverage(one(ellipse(cx, cy, r, r, 96))), tile);
    Shape stripes;
    for (int k = 0; k < 4; ++k) {
        stripes.push_back(rectangle(cx - r - 1, cy - 4.0f + k * 4.0f, 2 * r + 2, 1.0f + k * 0.6f));
    }
    const Mask sky = c.Coverage(one(rectangle(-1, -1, UNITS + 2, HORIZON + 1)));
    const Mask sun = intersect(subtract(disc, c.Coverage(stripes)), sky);
    c.Paint(sun, [cy, r](float, float y) {
        return mix(hex(0xfff08a), hex(0xff2f86), smooth(cy - r, cy + r * 0.5f, y));
    });
    return toPicture(c, 32);
}

}  // namespace art
