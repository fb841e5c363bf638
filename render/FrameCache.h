// A Renderer in front of another that keeps the opening of a frame as a
// picture: when a frame starts with the same calls as the frame before it,
// and those calls paint the overlay (clear, full-screen layers), their result
// is saved once and later frames put it back with one plain copy instead of
// blending every layer again. Every pixel is the same as the calls themselves
// would draw. Main thread only.
#pragma once

class FramePicture;
class Renderer;

// Wraps `inner` with `picture`, which keeps the pixels on the context of
// `inner` (both owned; either null gives null and frees the other). Every
// call reaches `inner` in the order it was made, except the overlay quads a
// saved picture stands for.
Renderer* createFrameCacheRenderer(Renderer* inner, FramePicture* picture);
