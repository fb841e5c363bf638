// The savings on real OpenGL (Mesa under Xvfb): frames of the demo drawn
// through the invisible-draw filter and the frame cache, with texels handed
// to GL at a texture's first draw, are the same, pixel for pixel, as frames
// drawn with every call and every texture uploaded at its first bind, across
// the timeline:
// transparent overlays in the first scenes, the cross-fade, and the greeting
// pages with their fades, in a wide window with bars. Keep-aspect in a 4:3
// window draws what the stretched frame draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "demo/Demo.h"
#include "engine/Base.h"
#include "engine/resources/Image.h"
#include "platform/Platform.h"
#include "platform/ScriptedClockPlatform.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/FrameCache.h"
#include "render/Renderer.h"
#include "render/SkipInvisible.h"
#include "render/gl/GLRenderer.h"
#include "tests/demo/GlTimeline.h"

namespace {

// Quads that reached OpenGL in the frame being drawn.
long quadsDrawn = 0;

class CountingGlRenderer final : public GLRenderer {
public:
    void DrawQuad(Vec4 rect, Vec4 texOrigin, Vec4 texSize) override {
        ++quadsDrawn;
        GLRenderer::DrawQuad(rect, texOrigin, texSize);
    }
};

// The SDL platform on a scripted clock that reads each frame back just
// before it is presented.
class CapturingPlatform final : public ScriptedClockPlatform {
public:
    explicit CapturingPlatform(Platform* real)
        : ScriptedClockPlatform(real, TIMELINE_CLOCK_ORIGIN) {}
    std::vector<uint8_t> lastFrame;
    int lastWidth = 0;
    long lastQuads = 0;

private:
    void OnPresent() override {
        const Image* shot = baseRenderer()->ReadPixels(0, 0, 0, 0);
        const size_t bytes = size_t(shot->width) * size_t(shot->height) * 3;
        lastFrame.assign(shot->pixels, shot->pixels + bytes);
        lastWidth = shot->width;
        lastQuads = quadsDrawn;
        quadsDrawn = 0;
    }
};

CapturingPlatform* capturing = nullptr;
Platform* makePlatform() {
    return capturing = new CapturingPlatform(createSdlPlatform());
}
// Every call drawn, and each texture uploaded at its first bind.
Renderer* makeAllCalls() {
    auto* gl = new CountingGlRenderer();
    gl->texelsOnFirstDraw = false;
    return gl;
}
Renderer* makeSaving() {
    return createSkipInvisibleRenderer(
        createFrameCacheRenderer(new CountingGlRenderer(), createGlFramePicture()));
}

struct Shot {
    const char* what;
    bool cached;  // a moment the frame cache should put the overlay back
    bool steady;  // ... and every quad but the swinging arrow with it
    std::vector<uint8_t> pixels;
    int width;
    long quads;
};

// Runs the timeline in a w x h window and keeps the frames worth comparing;
// none without a window.
std::vector<Shot> runShots(RendererFactory renderer, int w, int h, bool keep43) {
    std::vector<Shot> shots;
    runTimeline(makePlatform, renderer, w, h, keep43, [&](TimelineRun& run) {
        Demo& demo = run.demo;
        auto frame = [&](int64_t ms) { run.Frame(ms); };
        auto keep = [&](const char* what, bool cached, bool steady = false) {
            shots.push_back({what, cached, steady, capturing->lastFrame, capturing->lastWidth,
                             capturing->lastQuads});
        };
        frame(500);
        keep("overhead: final logo, arrows and header transparent", false);
        frame(1001);
        frame(9001);
        frame(12000);
        keep("flyby", false);
        frame(18101);
        int64_t t = 18101 + 8880;
        while (demo.state < SCENE_CROSSFADE) frame(++t);
        for (int i = 0; i < 3; ++i) frame(++t);
        keep("cross-fade starting: every frame a new logo alpha", false);
        for (int i = 0; i < 47; ++i) frame(++t);
        keep("cross-fade half way", false);
        while (demo.state != SCENE_GREETINGS) frame(++t);
        keep("first greetings frame: 3D set below zero alpha", false);
        const int64_t pages = demo.pagesStart;
        frame(pages + 1);
        keep("page 1 fading in from zero", false);
        for (int i = 2; i < 5; ++i) frame(pages + i);
        keep("page 1 fading in, overlay from the cache", true);
        for (int i = 5; i < 30; ++i) frame(pages + i);
        keep("page 1 half faded in", true);
        frame(pages + 19000);
        keep("page 1 fading out, the frame after a jump", false);
        frame(pages + 19001);
        keep("page 1 fading out", true);
        // The frame after a jump catches up with the fades, the next one caches
        // the page around the swinging arrow, the one after puts it back.
        for (int64_t ms = 90000; ms < 90003; ++ms) frame(pages + ms);
        keep("middle of page 5: the page joins the cached picture", true);
        frame(pages + 90003);
        keep("middle of page 5: all but the swinging arrow from the cache", true, true);
        frame(pages + 181000);
        frame(pages + 181001);
        keep("pause after page 9", true);
    });
    return shots;
}

size_t differingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t differing = 0;
    for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
    return differing;
}

TEST(FrameSavingsOnGl, FramesMatchEveryCallDrawnPixelForPixel) {
    // 16:9: the frame is 240 x 180 in the middle, with 40-pixel bars.
    const std::vector<Shot> all = runShots(makeAllCalls, 320, 180, true);
    if (all.empty()) GTEST_SKIP() << "no window (no display)";
    const std::vector<Shot> saving = runShots(makeSaving, 320, 180, true);
    ASSERT_EQ(saving.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].what);
        ASSERT_EQ(saving[i].pixels.size(), all[i].pixels.size());
        ASSERT_FALSE(all[i].pixels.empty());
        EXPECT_EQ(differingBytes(all[i].pixels, saving[i].pixels), 0u);
        // The cache did its work: at least the two full-screen layers, the
        // final logo and the border, were put back, not drawn; on a steady
        // page only the swinging arrow is drawn.
        if (all[i].cached) {
            EXPECT_GE(all[i].quads - saving[i].quads, 2) << saving[i].quads;
        }
        if (all[i].steady) {
            EXPECT_LE(saving[i].quads, 1);
        }
    }
    // The frames are not all alike, so the comparison means something.
    EXPECT_NE(all.front().pixels, all.back().pixels);
}

TEST(FrameSavingsOnGl, BarsBesideAWideFrameAreBlack) {
    const std::vector<Shot> shots = runShots(makeSaving, 320, 180, true);
    if (shots.empty()) GTEST_SKIP() << "no window (no display)";
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.what);
        ASSERT_EQ(shot.width, 320);
        size_t lit = 0, litInFrame = 0;
        for (size_t p = 0; p < shot.pixels.size() / 3; ++p) {
            const int x = int(p % 320);
            const bool any = shot.pixels[3 * p] | shot.pixels[3 * p + 1] | shot.pixels[3 * p + 2];
            if (x < 40 || x >= 280) {
                lit += any;
            } else {
                litInFrame += any;
            }
        }
        EXPECT_EQ(lit, 0u);
        EXPECT_GT(litInFrame, 240u * 180u / 2);
    }
}

TEST(FrameSavingsOnGl, KeepAspectInAFourThreeWindowDrawsTheStretchedFrame) {
    const std::vector<Shot> stretched = runShots(makeSaving, 240, 180, false);
    if (stretched.empty()) GTEST_SKIP() << "no window (no display)";
    const std::vector<Shot> kept = runShots(makeSaving, 240, 180, true);
    ASSERT_EQ(kept.size(), stretched.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(kept[i].what);
        EXPECT_EQ(differingBytes(kept[i].pixels, stretched[i].pixels), 0u);
    }
}

}  // namespace
