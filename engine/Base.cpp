// The Base: globals, start-up and shutdown of the platform and renderer, and
// the per-frame calls over them.
#include "engine/Base.h"

#include <utility>

#include "engine/Config.h"
#include "engine/Log.h"
#include "engine/WindowSettings.h"
#include "platform/Platform.h"
#include "render/Renderer.h"

// Holds the engine's single platform and renderer as globals, built from the factories that
// baseSetFactories installs. baseStartup merges the configured window settings into the globals,
// makes the platform, then the renderer, opens the window and initialises the renderer. Any
// failure raises quitFlag and returns early. Each frame is bracketed by the frame calls: messages,
// then renderer begin; renderer end, then present. Shutdown and the test reset free whatever
// exists and null the pointers, so both can follow a start-up that stopped half-way.
Platform* platform = nullptr;
Renderer* renderer = nullptr;
std::atomic<bool> quitFlag{false};
int32_t width = 0;
int32_t height = 0;
int32_t defaultWidth = DEFAULT_WINDOW_WIDTH;
int32_t defaultHeight = DEFAULT_WINDOW_HEIGHT;
bool fullscreen = false;
bool keepAspect = true;

namespace {
PlatformFactory platformFactory;
RendererFactory rendererFactory;
}  // namespace

void baseSetFactories(PlatformFactory makePlatform, RendererFactory makeRenderer) {
    platformFactory = std::move(makePlatform);
    rendererFactory = std::move(makeRenderer);
}

void baseStartup(int32_t w, int32_t h, bool fullscreenRequest) {
    WindowSettings settings;
    settings.width = defaultWidth;
    settings.height = defaultHeight;
    settings.fullscreen = fullscreen;
    settings.keepAspect = keepAspect;
    // The current globals serve as the defaults, so a key missing from the configuration keeps its
    // present value; for example, with no "Width" line, defaultWidth stays 800.
    settings = readWindowSettings(settings);
    defaultWidth = settings.width;
    defaultHeight = settings.height;
    fullscreen = settings.fullscreen;
    keepAspect = settings.keepAspect;

    logMessage("Initializing the base\n");

    platform = platformFactory != nullptr ? platformFactory() : nullptr;
    if (platform == nullptr) {
        logMessage("Error: Can't create the platform \n");
        quitFlag = true;
        return;
    }
    logMessage(".\n");

    // The renderer is made only once a platform exists; if this step fails, the platform stays in
    // its global for baseShutdown to free.
    renderer = rendererFactory != nullptr ? rendererFactory() : nullptr;
    if (renderer == nullptr) {
        logMessage("Error: Can't create the renderer \n");
        quitFlag = true;
        return;
    }
    logMessage(".\n");

    width = defaultWidth;
    height = defaultHeight;
    // Both sizes must be non-zero: baseStartup(1024, 0, false) keeps the configured 800x600.
    if (w != 0 && h != 0) {
        width = w;
        height = h;
    }

    if (!platform->OpenWindow(width, height, fullscreenRequest || fullscreen)) {
        quitFlag = true;
        return;
    }
    renderer->SetKeepAspect(keepAspect);
    renderer->Init(width, height);
    logMessage(".\n.\n");
}

void baseShutdown(bool postQuit) {
    // The renderer shuts down while the window is still open; deleting a null pointer below does
    // nothing.
    if (renderer != nullptr) renderer->Shutdown();
    if (platform != nullptr) platform->CloseWindow(postQuit);
    delete platform;
    platform = nullptr;
    delete renderer;
    renderer = nullptr;
}

void baseBeginFrame() {
    if (platform != nullptr) platform->PumpMessages();
    if (renderer != nullptr) renderer->BeginFrame();
}

void baseEndFrame() {
    if (renderer != nullptr) renderer->EndFrame();
    if (platform != nullptr) platform->Present();
}

void baseRequestQuit() {
    quitFlag = true;
}

bool baseQuitRequested() {
    return quitFlag;
}

Renderer* baseRenderer() {
    return renderer;
}

Platform* basePlatform() {
    return platform;
}

void baseResetForTests() {
    delete platform;
    platform = nullptr;
    delete renderer;
    renderer = nullptr;
    quitFlag = false;
    width = 0;
    height = 0;
    defaultWidth = DEFAULT_WINDOW_WIDTH;
    defaultHeight = DEFAULT_WINDOW_HEIGHT;
    fullscreen = false;
    keepAspect = true;
    platformFactory = nullptr;
    rendererFactory = nullptr;
    configClear();
}
