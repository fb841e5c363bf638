// The invisible-draw filter on real OpenGL (Mesa under Xvfb): frames of the
// demo drawn through the filter are the same, pixel for pixel, as frames
// drawn with every call, across the timeline: transparent overlays in the
// first scenes, the cross-fade, and the greeting pages with their fades.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "demo/Demo.h"
#include "demo/SkipInvisible.h"
#include "engine/Base.h"
#include "engine/resources/Image.h"
#include "platform/Platform.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/GLRenderer.h"
#include "render/Renderer.h"
#include "platform/ScriptedClockPlatform.h"

namespace {

constexpr uint64_t CLOCK_ORIGIN = 5000000;

// The SDL platform on a scripted clock that reads each frame back just
// before it is presented.
class CapturingPlatform final : public ScriptedClockPlatform {
public:
    explicit CapturingPlatform(Platform* real) : ScriptedClockPlatform(real, CLOCK_ORIGIN) {}
    std::vector<uint8_t> lastFrame;

private:
    void OnPresent() override {
        const Image* shot = baseRenderer()->ReadPixels(0, 0, 0, 0);
        const size_t bytes = size_t(shot->width) * size_t(shot->height) * 3;
        lastFrame.assign(shot->pixels, shot->pixels + bytes);
    }
};

CapturingPlatform* capturing = nullptr;
Platform* makePlatform() {
    return capturing = new CapturingPlatform(createSdlPlatform());
}
Renderer* makeFiltered() {
    return createSkipInvisibleRenderer(createGlRenderer());
}
int noMusic(const void*, int32_t, uint32_t) {
    return 0;
}

struct Shot {
    const char* what;
    std::vector<uint8_t> pixels;
};

// Runs the timeline on a small window and keeps the frames worth comparing.
std::vector<Shot> runTimeline(RendererFactory renderer) {
    baseResetForTests();
    baseSetFactories(makePlatform, renderer);
    baseStartup(240, 180, false);
    std::vector<Shot> shots;
    if (baseQuitRequested()) return shots;
    Demo demo;
    demoSetup(demo, noMusic);
    auto frame = [&](int64_t ms) {
        capturing->now = CLOCK_ORIGIN + uint64_t(ms);
        demoFrame(demo);
    };
    auto keep = [&](const char* what) { shots.push_back({what, capturing->lastFrame}); };

    frame(500);
    keep("overhead: final logo, arrows and header transparent");
    frame(1001);
    frame(9001);
    frame(12000);
    keep("flyby");
    frame(18101);
    int64_t t = 18101 + 8880;
    while (demo.state < SCENE_CROSSFADE) frame(++t);
    for (int i = 0; i < 50; ++i) frame(++t);
    keep("cross-fade half way");
    while (demo.state != SCENE_GREETINGS) frame(++t);
    keep("first greetings frame: 3D set below zero alpha");
    const int64_t pages = demo.pagesStart;
    frame(pages + 1);
    keep("page 1 fading in from zero");
    for (int i = 2; i < 30; ++i) frame(pages + i);
    keep("page 1 half faded in");
    frame(pages + 19000);
    keep("page 1 fading out");
    frame(pages + 181000);
    keep("pause after page 9");
    baseShutdown(false);
    baseResetForTests();
    return shots;
}

TEST(SkipInvisibleOnGl, FramesMatchEveryCallDrawnPixelForPixel) {
    const std::vector<Shot> all = runTimeline(createGlRenderer);
    if (all.empty()) GTEST_SKIP() << "no window (no display)";
    const std::vector<Shot> filtered = runTimeline(makeFiltered);
    ASSERT_EQ(filtered.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].what);
        ASSERT_EQ(filtered[i].pixels.size(), all[i].pixels.size());
        ASSERT_FALSE(all[i].pixels.empty());
        size_t differing = 0;
        for (size_t b = 0; b < all[i].pixels.size(); ++b)
            differing += all[i].pixels[b] != filtered[i].pixels[b];
        EXPECT_EQ(differing, 0u);
    }
    // The frames are not all alike, so the comparison means something.
    EXPECT_NE(all.front().pixels, all.back().pixels);
}

}  // namespace
