// frame_bench: frames per second of the demo's real frame composition on the
// real platform and GL renderer, in the overhead scene or on a greeting page,
// and the time from start-up to the first presented frame. A scripted clock
// takes the timeline where it is wanted at once. Run it from the folder that
// holds data/ (the build dir), on a display (Xvfb for software OpenGL).
//   frame_bench WIDTH HEIGHT overhead|greeting|show [SECONDS] [--all-draws|--no-cache]
//       [--stretch] [--gles2] [--whole-quads]
// show plays the first SECONDS of the show itself at 60 frames a second of
// show time, the frames a capture of that length draws, as fast as it can.
// --all-draws leaves out the filter of invisible draws and the frame cache
// and uploads each texture at its first bind, --no-cache leaves out only the
// frame cache, for comparison; --stretch turns keep-aspect off; --gles2 draws
// with the renderer on OpenGL ES 2.0 shaders in an ES 2.0 context (labelled
// "gles2", "gles2-no-cache" and "gles2-all-draws"); --whole-quads draws
// every quad whole, also where its texture's middle is clear (the border),
// and adds "-whole" to the label.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "demo/Demo.h"
#include "engine/Base.h"
#include "platform/Platform.h"
#include "platform/ScriptedClockPlatform.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/FrameCache.h"
#include "render/SkipInvisible.h"
#include "render/gl/GLRenderer.h"
#include "render/gles2/Gles2Renderer.h"

namespace {

using Clock = std::chrono::steady_clock;

// The SDL platform on a scripted clock, counting presented frames.
class BenchPlatform final : public ScriptedClockPlatform {
public:
    using ScriptedClockPlatform::ScriptedClockPlatform;
    long presented = 0;
    Clock::time_point firstPresent;

private:
    void OnPresent() override {
        if (++presented == 1) firstPresent = Clock::now();
    }
};

BenchPlatform* scripted = nullptr;
bool allDraws = false;
bool noCache = false;
bool gles2 = false;
bool wholeQuads = false;

constexpr uint64_t CLOCK_ORIGIN = 1000000;  // the scripted clock at start-up
constexpr long SHOW_FPS = 60;               // the step of the show scene

Platform* makePlatform() {
    scripted = new BenchPlatform(gles2 ? createSdlGles2Platform() : createSdlPlatform());
    scripted->now = CLOCK_ORIGIN;  // the demo's Timer starts here
    return scripted;
}
Renderer* makeGles2Renderer() {
    auto* shaders = new Gles2Renderer();
    shaders->skipClearAreas = !wholeQuads;
    if (allDraws) {
        shaders->texelsOnFirstDraw = false;
        return shaders;
    }
    return createSkipInvisibleRenderer(
        noCache ? shaders : createFrameCacheRenderer(shaders, createGles2FramePicture(shaders)));
}
Renderer* makeRenderer() {
    if (gles2) return makeGles2Renderer();
    auto* gl = new GLRenderer();
    gl->skipClearAreas = !wholeQuads;
    if (allDraws) {
        gl->texelsOnFirstDraw = false;  // each texture uploads at its first bind
        return gl;
    }
    return createSkipInvisibleRenderer(
        noCache ? gl : createFrameCacheRenderer(gl, createGlFramePicture()));
}
int noMusic(const void*, int32_t, uint32_t) {
    return 0;
}

// CPU seconds of the whole process (all threads, llvmpipe's included).
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double msSince(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void frameAt(Demo& demo, int64_t ms) {
    scripted->now = CLOCK_ORIGIN + static_cast<uint64_t>(ms);
    demoFrame(demo);
}

// Drives the timeline through the flights, the rise and the cross-fade into
// the greetings, lets page 1 fade in, then jumps into the middle of page 5
// (the longest) with the text opaque. Returns the pages' start time.
int64_t reachGreetingPage(Demo& demo) {
    for (int64_t t : {1001, 9001, 18101}) frameAt(demo, t);
    int64_t t = 18101 + 8900;  // past the end of the rise
    while (demo.state != SCENE_GREETINGS) frameAt(demo, ++t);
    const int64_t pages = demo.pagesStart;
    for (int64_t k = 1; k < 2000 && demo.text.pageTextMaterial.color.w < 1.0f; ++k)
        frameAt(demo, pages + k);
    return pages + 4 * 20000 + 10000;
}

}  // namespace

int main(int argc, char** argv) {
    const Clock::time_point start = Clock::now();
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: frame_bench WIDTH HEIGHT overhead|greeting|show [SECONDS] "
                     "[--all-draws|--no-cache] "
                     "[--stretch] [--gles2] [--whole-quads]\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    const std::string scene = argv[3];
    const double seconds = argc > 4 && argv[4][0] != '-' ? std::atof(argv[4]) : 3.0;
    for (int i = 4; i < argc; ++i) {
        allDraws = allDraws || std::strcmp(argv[i], "--all-draws") == 0;
        noCache = noCache || std::strcmp(argv[i], "--no-cache") == 0;
        if (std::strcmp(argv[i], "--stretch") == 0) keepAspect = false;
        gles2 = gles2 || std::strcmp(argv[i], "--gles2") == 0;
        wholeQuads = wholeQuads || std::strcmp(argv[i], "--whole-quads") == 0;
    }

    baseSetFactories(makePlatform, makeRenderer);
    baseStartup(width, height, false);
    const Clock::time_point windowOpen = Clock::now();
    Demo demo;
    const bool ready = demoSetup(demo, noMusic);
    const Clock::time_point loaded = Clock::now();
    if (!ready || baseQuitRequested()) {
        std::fprintf(stderr, "frame_bench: no window\n");
        baseShutdown(false);
        return 1;
    }
    frameAt(demo, 0);
    const double firstFrameMs = msSince(start, scripted->firstPresent);

    int64_t t = 500;
    if (scene == "greeting") t = reachGreetingPage(demo);
    // Warm-up, then the measured run; the clock creeps 1 ms a frame so the
    // scene stays where it is (the overhead camera still moves).
    // The show starts where start-up left it, with no warm-up.
    const bool show = scene == "show";
    for (int i = 0; i < 10 && !show; ++i) frameAt(demo, t++);
    long frames = 0;
    const double cpuBegin = cpuSeconds();
    const Clock::time_point begin = Clock::now();
    double elapsed = 0;
    const long showFrames = std::lround(seconds * SHOW_FPS);
    while (show ? frames < showFrames : elapsed < seconds) {
        frameAt(demo, show ? frames * 1000 / SHOW_FPS : t++);
        ++frames;
        elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    }
    const double cpuMsPerFrame = 1000.0 * (cpuSeconds() - cpuBegin) / double(frames);
    const std::string mode = std::string(gles2 ? "gles2" : "") +
                             (gles2 && (allDraws || noCache) ? "-" : "") +
                             (allDraws  ? "all-draws"
                              : noCache ? "no-cache"
                              : gles2   ? ""
                                        : "saving") +
                             (wholeQuads ? "-whole" : "");
    std::printf(
        "%dx%d %-8s %-9s %6.1f fps, %5.1f CPU ms a frame (%ld frames in %.2f s, state %d); "
        "first frame %.0f ms after start-up (window %.0f, assets %.0f, first frame %.0f)\n",
        width, height, scene.c_str(), mode.c_str(), frames / elapsed, cpuMsPerFrame, frames,
        elapsed, demo.state, firstFrameMs, msSince(start, windowOpen), msSince(windowOpen, loaded),
        msSince(loaded, scripted->firstPresent));
    baseShutdown(false);
    return 0;
}
