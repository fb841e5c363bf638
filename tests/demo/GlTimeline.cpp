// The demo's timeline on real OpenGL: start-up, frames on the scripted clock
// and shutdown around a test's script.
#include "tests/demo/GlTimeline.h"

#include "platform/ScriptedClockPlatform.h"

namespace {
int noMusic(const void*, int32_t, uint32_t) {
    return 0;
}
}  // namespace

void TimelineRun::Frame(int64_t ms) {
    static_cast<ScriptedClockPlatform*>(demo.platform)->now =
        TIMELINE_CLOCK_ORIGIN + static_cast<uint64_t>(ms);
    demoFrame(demo);
}

bool runTimeline(PlatformFactory platform, RendererFactory renderer, int width, int height,
                 bool keep43, const std::function<void(TimelineRun&)>& script) {
    baseResetForTests();
    keepAspect = keep43;
    baseSetFactories(platform, renderer);
    baseStartup(width, height, false);
    TimelineRun run;
    const bool opened = !baseQuitRequested() && demoSetup(run.demo, noMusic);
    if (opened) script(run);
    baseShutdown(false);
    baseResetForTests();
    return opened;
}
