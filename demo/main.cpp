// divizev: wires the native platform (Win32 or SDL) and the OpenGL renderer
// into the Base and runs the demo, or records it into a video file (--capture,
// Linux build).
#include <cstdio>
#include <cstdlib>

#include "demo/Demo.h"
#include "demo/SkipInvisible.h"
#include "demo/StandardStreams.h"
#include "engine/Base.h"
#include "platform/Native.h"
#include "render/FrameCache.h"
#include "render/GLRenderer.h"
#ifndef _WIN32
#include "demo/capture/Capture.h"
#include "platform/sdl/SdlPlatform.h"
#endif

namespace {
Renderer* createRenderer() {
    return createSkipInvisibleRenderer(createFrameCacheRenderer(createGlRenderer()));
}

#ifndef _WIN32
// A capture draws off-screen: SDL's offscreen video driver renders through
// Mesa's EGL, needs no display and shows no window.
Platform* createOffscreenPlatform() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return createSdlPlatform();
}
#endif
}  // namespace

int main(int argc, char** argv) {
    openStandardStreams();
    enterProgramFolder();
    if (argc > 1) {
#ifndef _WIN32
        return captureMain({argv + 1, argv + argc}, createOffscreenPlatform, createRenderer);
#else
        std::fprintf(stderr, "divizev: takes no arguments here; video capture (--capture) is "
                             "part of the Linux build\n");
        return 2;
#endif
    }
    baseSetFactories(createNativePlatform, createRenderer);
    return demoMain();
}
