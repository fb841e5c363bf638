// Planning a capture: the timeline run on the capture's clock, frame by
// frame, without drawing, to find its length and the music's start.
#include "demo/capture/ShowPlan.h"

#include <cmath>

#include "demo/Demo.h"
#include "demo/capture/CaptureArgs.h"
#include "demo/capture/SoundTrack.h"
#include "platform/ScriptedClockPlatform.h"

uint64_t captureFrameTime(uint64_t frame, int32_t fps) {
    return frame * 1000u / static_cast<uint64_t>(fps);
}

uint64_t captureFrameSample(uint64_t frame, int32_t fps) {
    const auto rate = static_cast<uint64_t>(fps);
    return (frame * CAPTURE_AUDIO_RATE + rate / 2) / rate;
}

ShowPlan planShow(int32_t fps, double seconds, const Greeting& greeting,
                  const std::atomic<int>* stop) {
    // The timeline alone, on a clock nobody draws for: only its time is read.
    ScriptedClockPlatform clock(nullptr, 0);
    Demo demo;
    demo.platform = &clock;
    MusicCue music;
    demo.playMusic = music.Hook();
    demo.greeting = greeting;
    demoResetScene(demo);

    const uint64_t asked = static_cast<uint64_t>(std::llround(seconds * fps));
    const uint64_t limit = static_cast<uint64_t>(CAPTURE_MAX_SECONDS * fps);
    constexpr uint64_t STOP_CHECK_FRAMES = 4096;
    ShowPlan plan;
    for (uint64_t frame = 0; frame < limit; ++frame) {
        const uint64_t t = captureFrameTime(frame, fps);
        if (seconds > 0.0 && frame == asked) break;
        // The whole show ends where its cycle of pages would begin again.
        if (seconds <= 0.0 && demo.state == SCENE_GREETINGS &&
            t >= static_cast<uint64_t>(demo.pagesStart) +
                     static_cast<uint64_t>(greetingCycleMs(demo.greeting))) {
            break;
        }
        if (stop != nullptr && frame % STOP_CHECK_FRAMES == 0 && stop->load() != 0) break;
        clock.now = t;
        music.frame = frame;
        demoAdvance(demo);
        plan.frames = frame + 1;
    }
    plan.musicFrame = music.startedAt;
    return plan;
}
