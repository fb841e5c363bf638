// The renderer on OpenGL ES 2.0 shaders against the OpenGL 1.1 renderer on
// the same Mesa rasteriser: the demo drawn at the same moments of its
// timeline by both (the fly-by, the rise with the ball, the cross-fade, a
// greeting page and a page fading in and out) gives frames at least 40 dB apart in
// PSNR; both drawn through the frame cache and the invisible-draw filter,
// which change no pixel of the ES 2.0 renderer's frames either. With DIVIZEV_FRAME_DUMP naming a
// folder, the frames are written there as PPM pictures to look at. And the
// still of a greeting page (the page's editor draws it, and the page's tests
// compare it in place of a show's moment) is the show's frame mid-page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/Demo.h"
#include "demo/greeting/GreetingLayout.h"
#include "demo/greeting/GreetingText.h"
#include "engine/Base.h"
#include "engine/resources/Image.h"
#include "platform/ScriptedClockPlatform.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/FrameCache.h"
#include "render/SkipInvisible.h"
#include "render/gl/GLRenderer.h"
#include "render/gles2/Gles2Renderer.h"
#include "tests/demo/GlTimeline.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr double MIN_PSNR = 40.0;

// The SDL platform on a scripted clock that keeps each frame before it is shown.
class KeepingPlatform final : public ScriptedClockPlatform {
public:
    explicit KeepingPlatform(Platform* real) : ScriptedClockPlatform(real, TIMELINE_CLOCK_ORIGIN) {}
    std::vector<uint8_t> lastFrame;

private:
    void OnPresent() override {
        const Image* shot = baseRenderer()->ReadPixels(0, 0, 0, 0);
        lastFrame.assign(shot->pixels, shot->pixels + size_t(shot->width) * shot->height * 3);
    }
};

KeepingPlatform* keeping = nullptr;
Platform* makeGlPlatform() {
    return keeping = new KeepingPlatform(createSdlPlatform());
}
Platform* makeGles2Platform() {
    return keeping = new KeepingPlatform(createSdlGles2Platform());
}
// Both as divizev wires them: the invisible-draw filter and the frame cache.
Renderer* makeGl() {
    return createSkipInvisibleRenderer(
        createFrameCacheRenderer(createGlRenderer(), createGlFramePicture()));
}
Renderer* makeGles2() {
    auto* shaders = new Gles2Renderer();
    return createSkipInvisibleRenderer(
        createFrameCacheRenderer(shaders, createGles2FramePicture(shaders)));
}
// Every call drawn, every texture uploaded at its first bind.
Renderer* makeGles2AllCalls() {
    auto* shaders = new Gles2Renderer();
    shaders->texelsOnFirstDraw = false;
    return shaders;
}

struct Moment {
    const char* name;
    std::vector<uint8_t> pixels;
};

// The demo's frames at the moments compared, through the timeline's cues;
// none without a window.
std::vector<Moment> runMoments(PlatformFactory platform, RendererFactory renderer) {
    std::vector<Moment> moments;
    runTimeline(platform, renderer, WIDTH, HEIGHT, true, [&](TimelineRun& run) {
        auto keep = [&](const char* name) { moments.push_back({name, keeping->lastFrame}); };
        run.Frame(1001);
        run.Frame(2000);
        keep("overhead");
        run.Frame(9001);
        run.Frame(12000);
        keep("flyby");
        run.Frame(18101);
        run.Frame(25000);
        keep("rise-with-ball");
        int64_t t = 26980;
        while (run.demo.state < SCENE_CROSSFADE) run.Frame(++t);
        for (int i = 0; i < 50; ++i) run.Frame(++t);
        keep("cross-fade");
        while (run.demo.state != SCENE_GREETINGS) run.Frame(++t);
        const int64_t pages = run.demo.pagesStart;
        // The text fades a step a frame.
        for (int64_t ms = 1; ms <= 15; ++ms) run.Frame(pages + ms);
        keep("page-fading-in");
        for (int64_t ms = 16; ms <= 120; ++ms) run.Frame(pages + ms);
        keep("greeting-page");
        for (int64_t ms = 19000; ms < 19100; ++ms) run.Frame(pages + ms);
        keep("page-fading-out");
    });
    return moments;
}

double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double squares = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        squares += d * d;
    }
    if (squares == 0) return INFINITY;
    return 10.0 * std::log10(255.0 * 255.0 / (squares / double(a.size())));
}

// Writes the frame (rows bottom first) as a PPM picture, top row first.
void dump(const std::string& path, const std::vector<uint8_t>& pixels) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return;
    std::fprintf(file, "P6\n%d %d\n255\n", WIDTH, HEIGHT);
    for (int row = HEIGHT - 1; row >= 0; --row) {
        std::fwrite(pixels.data() + size_t(row) * WIDTH * 3, 1, WIDTH * 3, file);
    }
    std::fclose(file);
}

TEST(Gles2Frames, EveryMomentIsWithin40DbOfTheOpenGl11Frame) {
    const std::vector<Moment> gl = runMoments(makeGlPlatform, makeGl);
    if (gl.empty()) GTEST_SKIP() << "no window (no display)";
    const std::vector<Moment> es = runMoments(makeGles2Platform, makeGles2);
    ASSERT_EQ(es.size(), gl.size()) << "the ES 2.0 context or renderer did not start";
    const char* folder = std::getenv("DIVIZEV_FRAME_DUMP");
    for (size_t i = 0; i < gl.size(); ++i) {
        SCOPED_TRACE(gl[i].name);
        ASSERT_EQ(es[i].pixels.size(), size_t(WIDTH) * HEIGHT * 3);
        ASSERT_EQ(gl[i].pixels.size(), es[i].pixels.size());
        const double db = psnr(gl[i].pixels, es[i].pixels);
        std::printf("%-16s PSNR %.2f dB\n", gl[i].name, db);
        EXPECT_GE(db, MIN_PSNR);
        if (folder != nullptr) {
            dump(std::string(folder) + "/" + gl[i].name + "-gl11.ppm", gl[i].pixels);
            dump(std::string(folder) + "/" + gl[i].name + "-gles2.ppm", es[i].pixels);
        }
    }
    // The frame cache and the filter in front of the ES renderer change no pixel.
    const std::vector<Moment> all = runMoments(makeGles2Platform, makeGles2AllCalls);
    ASSERT_EQ(all.size(), es.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_TRUE(all[i].pixels == es[i].pixels) << "with every call drawn, " << all[i].name;
    }
    // The moments differ from each other, so each comparison shows something.
    for (size_t i = 1; i < gl.size(); ++i) EXPECT_LT(psnr(gl[i - 1].pixels, gl[i].pixels), 30.0);
}

// The still of page 1 of a greeting of one's own, made for a show at 30
// frames per second, against the frame such a show draws in the middle of
// that page (the cross-fade and the page's fade-in step once a frame, so the
// show is stepped a frame at a time from before the cross-fade on).
TEST(GreetingStill, IsTheFrameTheShowDrawsInTheMiddleOfThePage) {
    constexpr int64_t FPS = 30;
    constexpr int SMALL_WIDTH = 320;
    constexpr int SMALL_HEIGHT = 240;
    Greeting own;
    std::vector<GreetingProblem> problems;
    ASSERT_TRUE(readGreeting("[header]\nmira gets\nwishes from\n\n[page ann & co]\n"
                             "happy birthday, mira! may your year\nbe as bright as this page.\n\n"
                             "[page tom]\nand cake.\n",
                             own, problems));
    std::vector<uint8_t> shown, still, stillOfAnother;
    const bool opened = runTimeline(
        makeGlPlatform, makeGl, SMALL_WIDTH, SMALL_HEIGHT, true, [&](TimelineRun& run) {
            run.demo.greeting = own;
            // Through the cues of the 3D scenes, then a frame at a time.
            for (const int64_t cue : {1001, 9001, 18101, 25000}) run.Frame(cue);
            auto at = [](int64_t frame) { return frame * 1000 / FPS; };
            int64_t frame = 25000 * FPS / 1000;
            while (run.demo.state != SCENE_GREETINGS && frame < 60 * FPS) run.Frame(at(++frame));
            ASSERT_EQ(run.demo.state, SCENE_GREETINGS) << "the cross-fade did not end";
            const int64_t middle = run.demo.pagesStart + PAGE_MS / 2;
            while (at(frame + 1) < middle) run.Frame(at(++frame));
            run.Frame(middle);
            shown = keeping->lastFrame;
            composeGreetingStill(run.demo, 0, static_cast<float>(FPS));
            still = keeping->lastFrame;
            composeGreetingStill(run.demo, 1, static_cast<float>(FPS));
            stillOfAnother = keeping->lastFrame;
        });
    if (!opened) GTEST_SKIP() << "no window (no display)";
    ASSERT_EQ(shown.size(), size_t(SMALL_WIDTH) * SMALL_HEIGHT * 3);
    ASSERT_EQ(still.size(), shown.size());
    // They differ only where the small arrow points: it moves on the show's
    // clock, which the still sets to the middle of the page's own window
    // (where in the show the pages begin depends on the frame rate).
    const double db = psnr(shown, still);
    std::printf("still of page 1 against the show's frame: PSNR %.2f dB\n", db);
    EXPECT_GE(db, 35.0);
    // The still of another page is clearly further from it: the page's
    // words are what the comparison sees.
    EXPECT_LT(psnr(shown, stillOfAnother), db - 5.0);
}

}  // namespace
