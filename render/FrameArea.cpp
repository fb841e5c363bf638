/*
 * Computes where a 4:3 frame sits in a window, the bars around it, and how a span is clipped to a
 * limit, using plain integer arithmetic with no shared state.
 */
#include "render/FrameArea.h"

#include <algorithm>
#include <cmath>

FrameArea keepAspectArea(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Wider than 4:3: full height, bars left and right; otherwise full width.
    if (static_cast<int64_t>(w) * 3 > static_cast<int64_t>(h) * 4) {
        // The 64-bit products keep w * 3 and h * 4 from overflowing. For example, 800 x 480 gives
        // 2400 > 1920, so fw = 640 and the frame starts 80 pixels in.
        const auto fw = static_cast<int32_t>(std::lround(static_cast<double>(h) * 4.0 / 3.0));
        return {x + (w - fw) / 2, y, fw, h};
    }
    const auto fh = static_cast<int32_t>(std::lround(static_cast<double>(w) * 3.0 / 4.0));
    return {x, y + (h - fh) / 2, w, fh};
}

void frameBars(const FrameArea& window, const FrameArea& frame, FrameArea (&bars)[4]) {
    const int32_t frameRight = frame.x + frame.width, frameTop = frame.y + frame.height;
    const int32_t windowRight = window.x + window.width, windowTop = window.y + window.height;
    // The left and right bars span the full window height, so they overlap the bottom and top bars
    // at the corners.
    bars[0] = {window.x, window.y, frame.x - window.x, window.height};
    bars[1] = {frameRight, window.y, windowRight - frameRight, window.height};
    bars[2] = {window.x, window.y, window.width, frame.y - window.y};
    bars[3] = {window.x, frameTop, window.width, windowTop - frameTop};
}

int clipSpan(int start, int& extent, int limit) {
    // Using long long keeps start + extent from overflowing. For example, start -5, extent 20 and
    // limit 10 give first 0, last 10 and extent 10.
    const long long first = std::clamp<long long>(start, 0, limit);
    const long long last = std::clamp<long long>(static_cast<long long>(start) + extent, 0, limit);
    extent = last > first ? static_cast<int>(last - first) : 0;
    return static_cast<int>(first);
}
