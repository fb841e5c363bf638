// The Base: the engine's one platform and renderer, the window settings and
// the quit flag, with start-up, shutdown and the per-frame calls over them.
// Main thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

class Platform;
class Renderer;

extern Platform* platform;          // owned; created by baseStartup
extern Renderer* renderer;          // owned; created by baseStartup
extern std::atomic<bool> quitFlag;  // set when the run must end
extern int32_t width;               // window size fixed by baseStartup
extern int32_t height;
extern int32_t defaultWidth;   // 800 unless the configuration says "Width"
extern int32_t defaultHeight;  // 600 unless the configuration says "Height"
extern bool fullscreen;        // low 8 bits of "Fullscreen" non-zero
extern bool keepAspect;        // frames keep 4:3; off only when "KeepAspect" is 0

// How baseStartup makes the platform and the renderer. The program installs
// the native platform and the GL renderer; tests install fakes; a wrapper's
// factory may carry the state its wrapper needs. A factory may return null
// when the object cannot be made.
using PlatformFactory = std::function<Platform*()>;
using RendererFactory = std::function<Renderer*()>;
void baseSetFactories(PlatformFactory platformFactory, RendererFactory rendererFactory);

// Takes the configured window settings, creates the platform and the
// renderer, opens the window and initialises the renderer. Non-zero width
// AND height replace the configured size; `fullscreenRequest` is ORed with
// the configured flag; the renderer gets keepAspect before its Init. A
// window that does not open raises quitFlag. Without a factory, or when a
// factory returns null, it logs "Error: Can't create the platform \n" or
// "Error: Can't create the renderer \n", raises quitFlag and returns.
void baseStartup(int32_t w, int32_t h, bool fullscreenRequest);
// Renderer Shutdown, platform CloseWindow(postQuit), then destroys both
// (platform first). Safe when start-up failed half-way.
void baseShutdown(bool postQuit);

// Platform PumpMessages, then renderer BeginFrame.
void baseBeginFrame();
// Renderer EndFrame, then platform Present.
void baseEndFrame();
// Raises quitFlag.
void baseRequestQuit();
// Whether quitFlag is raised.
bool baseQuitRequested();
// The renderer made by baseStartup, or null.
Renderer* baseRenderer();
// The platform made by baseStartup, or null.
Platform* basePlatform();

// Test seam: destroys a platform and renderer still held, clears the
// factories and the configuration table, and restores every Base global to
// its value at process start.
void baseResetForTests();
