// Where a frame lies in the window: the 4:3 area that keep-aspect draws in,
// the black bars around it, and the clipping of a read-back region. Plain
// arithmetic, shared by both renderers.
#pragma once

#include <cstdint>

struct FrameArea {
    int32_t x, y, width, height;
};

// The largest area of aspect 4:3 centred in the rectangle (x, y, w, h), as
// {x, y, width, height}; sides are rounded to whole pixels.
FrameArea keepAspectArea(int32_t x, int32_t y, int32_t w, int32_t h);
// The parts of `window` outside `frame`, which lies inside it: the bars left,
// right, below and above the frame; a bar that is not there has no area.
void frameBars(const FrameArea& window, const FrameArea& frame, FrameArea (&bars)[4]);
// Keeps [start, start + extent) inside [0, limit); returns the new start and
// leaves the kept extent (0 when nothing overlaps) in `extent`.
int clipSpan(int start, int& extent, int limit);
