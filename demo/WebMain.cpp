// divizev in a web page: wires the page's platform and the shader renderer
// into the Base, sets the demo up while the page says "click to start", and
// runs one frame of the demo per browser animation frame. The page starts a
// run with divizevStart and learns of its end through its show-state hook.
#include <emscripten/emscripten.h>

#include "demo/Demo.h"
#include "demo/SkipInvisible.h"
#include "engine/Base.h"
#include "engine/Log.h"
#include "platform/web/WebPlatform.h"
#include "render/FrameCache.h"
#include "render/Renderer.h"
#include "render/gles2/Gles2Renderer.h"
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
// clang-format on

namespace {
Demo demo;
int32_t stopAtMs = -1;    // freeze after drawing the frame at this show time
bool held = false;        // frozen at stopAtMs
bool firstFrame = false;  // the next frame is a run's first

Renderer* createRenderer() {
    logMessage("Renderer: OpenGL ES 2.0 shaders on WebGL\n");
    auto* shaders = new Gles2Renderer();
    return createSkipInvisibleRenderer(
        createFrameCacheRenderer(shaders, createGles2FramePicture(shaders)));
}

// The end of a run (Escape): the music stops; the page and its WebGL
// context stay, so the page can play the show again.
void endRun() {
    emscripten_cancel_main_loop();
    xmPlay(nullptr, 0, 0);
    pageShowState("ended");
}

void frame() {
    xmWebPump();
    if (baseQuitRequested()) {
        endRun();
        return;
    }
    demoFrame(demo);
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

// Starts a run: the clock from 0 (`fixedFps` > 0 steps it 1000/fixedFps ms
// per frame), the first scene, and one frame per animation frame from now.
// `stopMs` >= 0 holds the picture after the frame at that show time.
extern "C" EMSCRIPTEN_KEEPALIVE void divizevStart(int fixedFps, int stopMs) {
    emscripten_cancel_main_loop();
    xmPlay(nullptr, 0, 0);
    quitFlag = false;
    held = false;
    firstFrame = true;
    stopAtMs = stopMs;
    webRestartClock(fixedFps);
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

int main() {
    baseSetFactories(createWebPlatform, createRenderer);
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
