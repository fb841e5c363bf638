// divizev in a web page: wires the page's platform (behind the stepped clock
// when the page asks for one) and the show's renderer on the ES 2.0 shaders
// into the Base, sets the demo up while the page says "click to start", and
// runs one frame of the demo per browser animation frame. The page starts a
// run with divizevStart and learns of its end through its show-state hook;
// its greeting editor checks texts, sets the show's greeting and draws
// stills of its pages through the divizevGreeting calls.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "demo/Demo.h"
#include "demo/MusicClock.h"
#include "demo/PageJson.h"
#include "demo/ShowRenderer.h"
#include "demo/greeting/GreetingLayout.h"
#include "demo/greeting/GreetingMusic.h"
#include "demo/greeting/GreetingText.h"
#include "engine/Base.h"
#include "platform/ScriptedClockPlatform.h"
#include "platform/web/WebPlatform.h"
#include "render/Renderer.h"
#include "xmplayer/XmPlayer.h"

// The largest module of one's own the page takes: a saved page carries it as
// base64, a third larger again.
constexpr size_t WEB_MUSIC_MAX_BYTES = size_t{4} << 20;

// Tops the music up (xmplayer/OutputWeb.cpp); the page also calls it.
extern "C" void xmWebPump();

// clang-format off
// Tells the page the show's state: "ready", "playing", "stopped", "ended" or
// "error" (the page shows each).
EM_JS(void, pageShowState, (const char* state), {
    if (Module.onShowState) Module.onShowState(UTF8ToString(state));
});
// Tells the page that the first frame of a run is drawn.
EM_JS(void, pageFirstFrame, (), {
    if (Module.onFirstFrame) Module.onFirstFrame();
});
// Tells the page the show time of the frame just drawn and the greeting page
// it shows (from 0 in each cycle of the pages; -1 before the pages).
EM_JS(void, pageFrame, (int showMs, int greetingPage), {
    if (Module.onFrame) Module.onFrame(showMs, greetingPage);
});
// The page's fixed frame rate (?fixed=N), or 0 for the real clock.
EM_JS(int, pageFixedFps, (), {
    return Module.fixedFps > 0 ? Module.fixedFps | 0 : 0;
});
// clang-format on

namespace {
// The show clock of a page with a fixed frame rate, as a video capture's:
// `now` steps 1000 / fps ms with each presented frame, counting frames from
// 0 at each start.
class SteppedClock final : public ScriptedClockPlatform {
public:
    SteppedClock(Platform* page, int32_t fps) : ScriptedClockPlatform(page, 0), fps(fps) {}

    void Restart() {
        frames = 0;
        now = 0;
    }

private:
    void OnPresent() override {
        ++frames;
        now = frames * 1000u / static_cast<uint64_t>(fps);
    }

    const int32_t fps;
    uint64_t frames = 0;
};

Demo demo;
int32_t stopAtMs = -1;    // freeze after drawing the frame at this show time
bool held = false;        // frozen at stopAtMs
Demo heldFrame;           // the state the held frame was drawn from
bool firstFrame = false;  // the next frame is a run's first
// What the renderer was last told of its context: live, lost, or back but
// not made again (the renderer could not).
enum class Context { LIVE, LOST, FAILED };
Context context = Context::LIVE;
// Both owned by the Base, which holds the stepped clock when there is one.
WebPlatform* page = nullptr;
SteppedClock* steppedClock = nullptr;

Platform* createPlatform() {
    page = createWebPlatform();
    const int32_t fixedFps = pageFixedFps();
    if (fixedFps <= 0) return page;
    steppedClock = new SteppedClock(page, fixedFps);
    return steppedClock;
}

Renderer* createRenderer() {
    return createShowRenderer(DrawingApi::GLES2_SHADERS);
}

// The end of a run (Escape): the music stops; the page and its WebGL
// context stay, so the page can play the show again.
void endRun() {
    emscripten_cancel_main_loop();
    xmPlay(nullptr, 0, 0);
    pageShowState("ended");
}

// The greeting page the frame at show time demo.t shows, from 0 in each
// cycle of the pages; -1 before the pages.
int greetingPageShown() {
    if (demo.state != SCENE_GREETINGS) return -1;
    return static_cast<int>(wrapDiff(demo.t, demo.pagesStart) / PAGE_MS);
}

bool deviceLost();
bool deviceRestored();

void frame() {
    xmWebPump();
    if (baseQuitRequested()) {
        endRun();
        return;
    }
    // The browser tells of a lost or returned context by an event that may
    // come a frame late: a frame drawn on a lost context would name
    // textures and build programs that do not exist. Each frame asks first.
    const bool lostNow = emscripten_is_webgl_context_lost(emscripten_webgl_get_current_context());
    if (lostNow && context == Context::LIVE) {
        deviceLost();
    } else if (!lostNow && context == Context::LOST) {
        deviceRestored();
    }
    // The show goes on without a context (the music does not wait); its
    // frames draw nothing until the context is back.
    demoFrame(demo, stopAtMs >= 0 ? &heldFrame : nullptr);
    pageFrame(demo.t, greetingPageShown());
    if (firstFrame) {
        firstFrame = false;
        pageFirstFrame();
    }
    if (baseQuitRequested()) {
        endRun();
    } else if (stopAtMs >= 0 && demo.t >= stopAtMs) {
        // The music plays on; only the picture is held.
        emscripten_cancel_main_loop();
        held = true;
        pageShowState("stopped");
    }
}
}  // namespace

// Starts a run: the clock from 0 (a stepped one with the page's fixed frame
// rate), no key or button held, the first scene, and one frame per animation
// frame from now. `stopMs` >= 0 holds the picture after the frame at that
// show time.
extern "C" EMSCRIPTEN_KEEPALIVE void divizevStart(int stopMs) {
    emscripten_cancel_main_loop();
    xmPlay(nullptr, 0, 0);
    quitFlag = false;
    held = false;
    firstFrame = true;
    stopAtMs = stopMs;
    if (page != nullptr) page->ForgetInput();
    if (steppedClock != nullptr) steppedClock->Restart();
    demoResetScene(demo);
    pageShowState("playing");
    emscripten_set_main_loop(frame, 0, 0);
}

// Lets a held show go on until the frame at show time `stopMs` (-1: to the
// end). Nothing unless the show is held.
extern "C" EMSCRIPTEN_KEEPALIVE void divizevResume(int stopMs) {
    if (!held) return;
    held = false;
    stopAtMs = stopMs;
    pageShowState("playing");
    emscripten_set_main_loop(frame, 0, 0);
}

// Ends the run as Escape does (the page's "End the show" control).
extern "C" EMSCRIPTEN_KEEPALIVE void divizevEnd() {
    if (held) {
        held = false;
        endRun();
    } else {
        baseRequestQuit();
    }
}

namespace {
bool deviceLost() {
    Renderer* renderer = baseRenderer();
    if (renderer == nullptr || context == Context::LOST) return false;
    context = Context::LOST;
    renderer->DeviceLost();
    return true;
}

// Once: a renderer that could not make its objects again is not asked every
// frame. A held picture is drawn again from the state it was drawn from, so
// the greeting's fades do not step on.
bool deviceRestored() {
    Renderer* renderer = baseRenderer();
    if (renderer == nullptr || context == Context::FAILED) return false;
    if (context == Context::LIVE) return true;
    if (!renderer->DeviceRestored()) {
        context = Context::FAILED;
        return false;
    }
    context = Context::LIVE;
    if (held) {
        Demo again = heldFrame;
        composeFrame(again);
    }
    return true;
}
}  // namespace

// The page's drawing context is lost: the renderer forgets its GL objects.
// Frames go on meanwhile, on the show's clock; they draw nothing.
extern "C" EMSCRIPTEN_KEEPALIVE void divizevDeviceLost() {
    deviceLost();
}

// The browser gave the context back: the renderer makes its objects again
// (unless a frame found it back first), and a held picture is drawn again.
// 0 when the renderer cannot.
extern "C" EMSCRIPTEN_KEEPALIVE int divizevDeviceRestored() {
    return deviceRestored() ? 1 : 0;
}

// What the page needs to know of the show, as JSON, for the page's script to
// take from here rather than write again: the music's cue, the canvas' pixel
// budget, the greeting's and music's size limits in bytes (and the greeting's
// in lines), the height of a greeting line
// as a share of the picture's, how far the show clock may run past the
// music's last reported position, and how long a start waits for the sound
// output before the show runs without it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* divizevPageFacts() {
    // The renderer's overlay space, in which the greeting's rows are laid
    // out, is 640 x 480 whatever the picture's size.
    constexpr double OVERLAY_HEIGHT = 480.0;
    static const std::string json =
        "{\"musicCueMs\":" + std::to_string(MUSIC_CUE_MS) +
        ",\"greetingLineShare\":" + std::to_string(ROW_HEIGHT / OVERLAY_HEIGHT) +
        ",\"pixelBudget\":" + std::to_string(WEB_PIXEL_BUDGET) +
        ",\"greetingMaxBytes\":" + std::to_string(GREETING_MAX_BYTES) +
        ",\"greetingMaxLines\":" + std::to_string(GREETING_MAX_TEXT_LINES) +
        ",\"musicMaxBytes\":" + std::to_string(WEB_MUSIC_MAX_BYTES) +
        ",\"clockLeadMs\":" + std::to_string(MUSIC_CLOCK_LEAD_MS) +
        ",\"soundWaitMs\":" + std::to_string(MUSIC_CLOCK_START_GRACE_MS) + "}";
    return json.c_str();
}

// ---- The greeting editor's way into the show ------------------------------------

// The editor hands texts over as UTF-8 bytes with their length, so a NUL in
// a text is read (and named) as the native programs read it.
namespace {
std::string_view bytesOf(const char* bytes, int size) {
    return bytes != nullptr && size > 0 ? std::string_view(bytes, static_cast<size_t>(size))
                                        : std::string_view();
}
}  // namespace

// What the reader makes of a greeting text, as JSON: its problems ([] when
// it is good), the lines its pages start on, its comment lines and the
// page's title while it shows it. The string lives until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* divizevGreetingRead(const char* bytes, int size) {
    static std::string json;
    Greeting greeting;
    std::vector<GreetingProblem> problems;
    GreetingOutline outline;
    const bool good = readGreeting(bytesOf(bytes, size), greeting, problems, &outline);
    json = greetingReadJson(problems, outline, good ? greetingTitle(greeting) : "");
    return json.c_str();
}

// Makes the text the show's greeting from the next frame on; an empty text
// brings back the built-in one. 0, and the greeting shown unchanged, when the
// text has problems.
extern "C" EMSCRIPTEN_KEEPALIVE int divizevGreetingUse(const char* bytes, int size) {
    if (size <= 0) {
        demo.greeting = builtInGreeting();
        return 1;
    }
    Greeting greeting;
    std::vector<GreetingProblem> problems;
    if (!readGreeting(bytesOf(bytes, size), greeting, problems)) return 0;
    demo.greeting = std::move(greeting);
    return 1;
}

// Draws page `page` (from 0, clamped) of the show's greeting as a still
// frame, fully faded in over the final logo, for the editor's preview while
// no run plays: -1 draws the picture with the header and no page, -2 the
// picture alone. Nothing when the page has no WebGL.
extern "C" EMSCRIPTEN_KEEPALIVE void divizevGreetingPreview(int page) {
    if (baseRenderer() == nullptr || basePlatform() == nullptr) return;
    if (page >= 0) {
        composeGreetingStill(demo, page);
        return;
    }
    Demo bare = demo;
    bare.greeting.pages.assign(1, GreetingPage());
    if (page < -1) bare.greeting.header.clear();
    composeGreetingStill(bare, 0);
}

// ---- Music of one's own --------------------------------------------------------

namespace {
// The module the show plays in place of its own (none: its own).
std::vector<uint8_t> ownMusic;

// The show's music player: its own module, or the one the person chose.
int playShowMusic(const void* source, int32_t param, uint32_t flags) {
    if (source != nullptr && !ownMusic.empty()) {
        // Brought music plays through the same replayer and loops as the
        // show's own does (no XM_STOP_AT_END), under the trackers' rules.
        return xmPlayWithProfile(ownMusic.data(), static_cast<int32_t>(ownMusic.size()),
                                 (flags & ~static_cast<uint32_t>(XM_FILE)) | XM_MEMORY,
                                 XM_PROFILE_TRACKER);
    }
    return xmPlay(source, param, flags);
}

// Why `size` bytes are not a module the show can play, or "" when they are.
std::string musicProblem(const uint8_t* bytes, int size) {
    if (bytes == nullptr || size <= 0) return "the file is empty";
    if (static_cast<size_t>(size) > WEB_MUSIC_MAX_BYTES) {
        return "the file is " + std::to_string(size) +
               " bytes long; music of one's own is at most " + std::to_string(WEB_MUSIC_MAX_BYTES) +
               " bytes (" + std::to_string(WEB_MUSIC_MAX_BYTES >> 20) + " MB)";
    }
    return musicModuleProblem(bytes, static_cast<size_t>(size));
}
}  // namespace

// Why the module of `size` bytes cannot be the show's music (its loader's
// reason), or "" when it can. The string lives until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* divizevMusicCheck(const uint8_t* bytes, int size) {
    static std::string reason;
    reason = musicProblem(bytes, size);
    return reason.c_str();
}

// Makes the module the show's music from the next run on (size 0: the
// show's own). 0, and the music unchanged, when it cannot be played.
extern "C" EMSCRIPTEN_KEEPALIVE int divizevMusicUse(const uint8_t* bytes, int size) {
    if (size <= 0) {
        ownMusic.clear();
        return 1;
    }
    if (!musicProblem(bytes, size).empty()) return 0;
    ownMusic.assign(bytes, bytes + size);
    return 1;
}

// The built-in greeting as written in the greeting text format.
extern "C" EMSCRIPTEN_KEEPALIVE const char* divizevGreetingDefault() {
    return greetingDefaultText().c_str();
}

// The title of the page showing the greeting in `utf8Text` (the show's own
// for its own picture words, else "divizev - " and the greeting's words); the
// built-in greeting's for a text with problems or none. The string lives
// until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* divizevGreetingTitle(const char* utf8Text) {
    static std::string title;
    Greeting greeting = builtInGreeting();
    std::vector<GreetingProblem> problems;
    if (utf8Text != nullptr && utf8Text[0] != '\0') readGreeting(utf8Text, greeting, problems);
    title = greetingTitle(greeting);
    return title.c_str();
}

// The alphas of the page text, the header and the big arrow that page `page`
// of the show's greeting reaches in a show at `fps` frames per second, as
// three numbers in [text, header, arrow] (each may be above 1: opaque); the
// still of divizevGreetingPreview uses them at 60 frames per second.
extern "C" EMSCRIPTEN_KEEPALIVE const char* divizevGreetingAlphas(int page, double fps) {
    static std::string json;
    const GreetingAlphas a = greetingPageAlphas(demo.greeting, page, static_cast<float>(fps));
    json = "[" + std::to_string(a.text) + "," + std::to_string(a.header) + "," +
           std::to_string(a.arrow) + "]";
    return json.c_str();
}

int main() {
    baseSetFactories(createPlatform, createRenderer);
    int w = 0, h = 0;
    webCanvasDrawableSize(&w, &h);
    baseStartup(w, h, false);
    if (baseQuitRequested()) {
        // No WebGL: the page says so in place of the canvas.
        baseShutdown(false);
        pageShowState("error");
        return 0;
    }
    // The assets are loaded now, so the click starts the show at once.
    demoSetup(demo, playShowMusic);
    pageShowState("ready");
    return 0;
}
