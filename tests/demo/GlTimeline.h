// The demo's timeline on real OpenGL for the GL tests: the Base started over
// the given factories, the demo set up without music, and frames drawn at
// chosen moments of show time on the platform's scripted clock.
#pragma once

#include <cstdint>
#include <functional>

#include "demo/Demo.h"
#include "engine/Base.h"

// The scripted clock's reading at show time 0; the platform factory's
// ScriptedClockPlatform starts there.
constexpr uint64_t TIMELINE_CLOCK_ORIGIN = 5000000;

struct TimelineRun {
    Demo demo;
    // Draws the frame at `ms` of show time.
    void Frame(int64_t ms);
};

// Starts the Base over `platform` (which must make a ScriptedClockPlatform)
// and `renderer` in a `width` x `height` window with keepAspect `keep43`,
// sets the demo up and runs `script`, then shuts the Base down. False, with
// nothing run, when no window opened (no display).
bool runTimeline(PlatformFactory platform, RendererFactory renderer, int width, int height,
                 bool keep43, const std::function<void(TimelineRun&)>& script);
