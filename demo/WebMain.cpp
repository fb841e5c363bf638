// divizev in a web page: wires the page's platform (behind the stepped clock
// when the page asks for one) and the show's renderer on the ES 2.0 shaders
// into the Base, sets the demo up while the page says "click to start", and
// runs one frame of the demo per browser animation frame. The page starts a
// run with divizevStart and learns of its end through its show-state hook.
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>

#include "demo/Demo.h"
#include "demo/ShowRenderer.h"
#include "engine/Base.h"
#include "platform/ScriptedClockPlatform.h"
#include "platform/web/WebPlatform.h"
#include "render/Renderer.h"
#include "xmplayer/XmPlayer.h"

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
// Tells the page the show time of the frame just drawn.
EM_JS(void, pageFrame, (int showMs), {
    if (Module.onFrame) Module.onFrame(showMs);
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
    pageFrame(demo.t);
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
    demoSetup(demo);
    pageShowState("ready");
    return 0;
}

// The page's demo, for the greeting editor's still frames (WebGreeting.cpp).
Demo& webDemo() {
    return demo;
}
