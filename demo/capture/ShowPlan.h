// The plan of a capture: how many frames it holds and in which the music
// starts, found by running the timeline on the capture's clock without
// drawing; the clock's frame times and the sound's sample positions; and the
// music cue the plan and the run both note through the demo's music hook.
#pragma once

#include <atomic>
#include <cstdint>

#include "demo/MusicPlayer.h"
#include "demo/greeting/GreetingText.h"

// What a capture will hold, found by running the timeline without drawing.
struct ShowPlan {
    uint64_t frames = 0;      // frames to capture
    int64_t musicFrame = -1;  // frame in which the music starts; -1: not within them
};

// The plan for `seconds` of demo at `fps` (rounded to whole frames); with
// seconds 0, the whole show once: the flights, the cross-fade and one full
// cycle of greeting pages, up to the moment the cycle would start again.
// `greeting` sets the length of that cycle. Stops early (a shorter plan)
// once `stop` is non-zero.
ShowPlan planShow(int32_t fps, double seconds, const Greeting& greeting = builtInGreeting(),
                  const std::atomic<int>* stop = nullptr);

// Demo time of frame `frame` in milliseconds: exactly frame x 1000 / fps,
// rounded down to the clock's whole milliseconds.
uint64_t captureFrameTime(uint64_t frame, int32_t fps);

// Sample (at 48 kHz) at which frame `frame` begins, rounded to the nearest.
uint64_t captureFrameSample(uint64_t frame, int32_t fps);

// The frame being drawn and the frame in which the music was started (-1
// before), shared by the plan and the run through the demo's music hook.
struct MusicCue {
    uint64_t frame = 0;
    int64_t startedAt = -1;

    // Stands in for xmPlay: the music is not played but noted, since the
    // sound track is rendered offline from the same moment.
    MusicPlayer Hook() {
        return [this](const void* source, int32_t, uint32_t) {
            if (source == nullptr) return 0;
            if (startedAt < 0) startedAt = static_cast<int64_t>(frame);
            return 1;
        };
    }
};
