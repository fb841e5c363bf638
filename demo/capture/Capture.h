// Video capture: runs the demo on a clock that advances a fixed step per
// frame, reads every finished frame back and encodes it, with the music the
// demo plays, into a video file through the ffmpeg program. Main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "demo/capture/CaptureArgs.h"
#include "demo/capture/SoundTrack.h"
#include "demo/greeting/GreetingText.h"
#include "engine/Base.h"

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

// `divizev --capture ...`: parses the arguments, runs the demo through
// demoMain with the platform made by `makePlatform` behind a fixed-step clock
// and the renderer made by `makeRenderer`, and writes the video. Returns the
// exit status: 0 done, 1 failed, 2 bad arguments, 128 + signal when
// interrupted (the file then holds what was captured).
int captureMain(const std::vector<std::string>& args, PlatformFactory makePlatform,
                RendererFactory makeRenderer);
