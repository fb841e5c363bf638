// A Renderer in front of the OpenGL renderer that keeps the opening of a
// frame as a picture: when a frame starts with the same calls as the frame
// before it, and those calls paint the overlay (clear, full-screen layers),
// their result is copied into a texture once and later frames put it back
// with one plain copy instead of blending every layer again. Every pixel is
// the same as the calls themselves would draw. Main thread only.
#pragma once

class Renderer;

// Wraps `inner` (owned; null gives null), which must be the OpenGL renderer:
// the cache draws with OpenGL itself, in the context current for `inner`.
// Every call reaches `inner` in the order it was made, except the overlay
// quads a cached picture stands for.
Renderer* createFrameCacheRenderer(Renderer* inner);
