// The fully transparent middle of an RGBA image (a frame, a border), and the
// parts of a quad drawn with it that can show anything: a quad whose texels
// there all have alpha 0 is drawn as the cells around them, and the alpha
// test would have dropped every fragment left out. Plain arithmetic, shared
// by both renderers; no GL.
#pragma once

#include <cstdint>

#include "engine/Vec4.h"

class Image;

// Texels [x0, x1) x [y0, y1) of an image; empty when x1 <= x0 or y1 <= y0.
struct TexelRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The largest rectangle (by area) of texels whose alpha is 0 in `rgba`
// (w x h texels of 4 bytes, rows packed); empty when there is none.
TexelRect largestClearRect(const uint8_t* rgba, int32_t w, int32_t h);

// A rectangle in texture coordinates where every sample of the texture has
// alpha 0, whichever texels the filters weigh: the texture being the mipmap
// chain of a 32-bit image, scaled to powers of two first as GLU does (level 0
// of levelWidth x levelHeight), sampled linearly from level 0 or 1. Empty
// (s1 <= s0) when there is no such part worth leaving out.
struct ClearArea {
    float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
    int32_t levelWidth = 0, levelHeight = 0;
    bool empty() const { return !(s1 > s0 && t1 > t0); }
};

// The clear area of a 32-bit image with pixels whose texture sides are at
// most `maxTextureSide`; empty for any other image, or when the area would
// be under a sixteenth of the image.
ClearArea clearAreaOf(const Image& image, int32_t maxTextureSide);

// One cell of a quad: corners (x0, y0) to (x1, y1), texture coordinates
// (s0, t0) at (x0, y0) to (s1, t1) at (x1, y1).
struct QuadCell {
    float x0, y0, x1, y1, s0, t0, s1, t1;
};

// The quad of DrawQuad (rect x, y, w, h; texture origin and size) as one cell.
QuadCell wholeQuad(Vec4 rect, Vec4 texOrigin, Vec4 texSize);

// The cells of a quad around the clear area of its texture, up to 8 of a
// 3 x 3 grid whose middle is left out; their corners are shared exactly, so
// no pixel is drawn twice or missed. The texture repeats: the quad may show
// any one copy of it (coordinates 1 to 2, say). 0 when the quad is better
// drawn whole: it does not lie within one copy, hardly covers the clear
// area, or is minified so far (`pixelsX`, `pixelsY`: window pixels per unit
// of the rectangle) that mipmap levels beyond 1 could be sampled.
int cellsAroundClearArea(const ClearArea& area, Vec4 rect, Vec4 texOrigin, Vec4 texSize,
                         float pixelsX, float pixelsY, QuadCell (&cells)[8]);
