// Timer: the demo clock over the platform's millisecond counter, with
// one-shot cues. Differences wrap at 32 bits and read as signed, so the clock
// works across a wrap of the counter. Main thread only.
#pragma once

#include <cstdint>

class Platform;

struct Timer {
    int32_t start = 0;    // platform time at the last Reset
    int32_t lastCue = 0;  // platform time at which the last cue fired (start until then)
    int32_t now = 0;      // platform time read by the last Elapsed or Cue

    // Starts the clock: start and lastCue become the platform time.
    void Reset(Platform& clock);
    // Reads the clock; milliseconds since Reset.
    int32_t Elapsed(Platform& clock);
    // Reads the clock; true once, in the first call past `mark` ms, unless a
    // later mark has already fired (all marks share one lastCue).
    bool Cue(Platform& clock, int32_t mark);
};

// b - a in 32-bit wrap-around arithmetic, read as signed.
inline int32_t wrapDiff(int32_t b, int32_t a) {
    return static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a));
}
