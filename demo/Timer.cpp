// The demo clock: low 32 bits of the platform time, signed wrap-around
// differences, and the shared one-shot cue.
#include "demo/Timer.h"

#include "platform/Platform.h"

namespace {
int32_t readClock(Platform& clock) {
    return static_cast<int32_t>(static_cast<uint32_t>(clock.GetTime()));
}
}  // namespace

void Timer::Reset(Platform& clock) {
    start = readClock(clock);
    lastCue = start;
}

int32_t Timer::Elapsed(Platform& clock) {
    now = readClock(clock);
    return wrapDiff(now, start);
}

bool Timer::Cue(Platform& clock, int32_t mark) {
    now = readClock(clock);
    if (wrapDiff(lastCue, start) < mark && wrapDiff(now, start) > mark) {
        lastCue = now;
        return true;
    }
    return false;
}
