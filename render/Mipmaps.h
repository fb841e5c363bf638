// The mipmap chain of a colour image, built on the CPU as GLU's
// gluBuild2DMipmaps builds it: sides that are not powers of two are first
// scaled to the nearest power of two with a box filter, and every further
// level averages 2 x 2 blocks (pairs once a side is down to 1). For
// renderers whose graphics library has no GLU. Any thread; no GL.
#pragma once

#include <cstdint>

// Receives one level: its number, size and tightly packed texels.
using MipmapSink = void (*)(void* context, int level, int32_t width, int32_t height,
                            const uint8_t* texels);

// The power of two GLU scales a side to: the nearer one, ties going up
// (3 -> 4, 5 -> 4, 6 -> 8); 0 for sides below 1.
int32_t mipmapSide(int32_t side);

// Hands every level of `pixels` (width x height, `components` bytes a texel,
// rows packed) to `sink`, from level 0 down to 1 x 1. Level 0 is `pixels`
// itself when both sides are powers of two no larger than `maxSide`;
// otherwise the scaled copy, halved on both sides until it fits. False,
// handing over nothing, for empty sizes or more than 4 components.
bool buildMipmaps(const uint8_t* pixels, int32_t width, int32_t height, int components,
                  int32_t maxSide, MipmapSink sink, void* context);
