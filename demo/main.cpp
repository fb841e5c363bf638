// divizev: wires the native platform (Win32 or SDL) and the OpenGL renderer
// (or, with "GLES2 1" in divizev.ini on Linux, an OpenGL ES 2.0 context and
// the shader renderer) into the Base and runs the demo, or records it into a
// video file (--capture, Linux build).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demo/Demo.h"
#include "demo/ShowRenderer.h"
#include "demo/StandardStreams.h"
#include "engine/Base.h"
#include "engine/Config.h"
#include "engine/Log.h"
#include "platform/Native.h"
#ifdef _WIN32
#include "platform/win32/Win32Platform.h"
#else
#include "demo/capture/Capture.h"
#include "platform/sdl/SdlPlatform.h"
#endif

namespace {
// "GLES2 1" in the configuration picks the renderer on OpenGL ES 2.0
// shaders; the factories run after the configuration is read.
bool gles2Requested() {
#ifndef _WIN32
    return configLookup("GLES2") > 0;
#else
    return false;
#endif
}

Renderer* createRenderer() {
    return createShowRenderer(gles2Requested() ? DrawingApi::GLES2_SHADERS
                                               : DrawingApi::OPENGL_1_1);
}

// The system's own platform: Win32 on Windows, SDL2 elsewhere.
Platform* createPlatform() {
#ifdef _WIN32
    return createWin32Platform();
#else
    return gles2Requested() ? createSdlGles2Platform() : createSdlPlatform();
#endif
}

#ifndef _WIN32
// A capture draws off-screen: SDL's offscreen video driver renders through
// Mesa's EGL, needs no display and shows no window.
Platform* createOffscreenPlatform() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return createPlatform();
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
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--capture") != 0) continue;
            std::fprintf(stderr,
                         "divizev: takes no arguments here; video capture (--capture) is "
                         "part of the Linux build\n");
            return 2;
        }
        // A shortcut's parameter or a file dropped on the program: the show
        // runs all the same.
        logMessage("Ignoring %d command-line argument(s): divizev takes none \n", argc - 1);
#endif
    }
    baseSetFactories(createPlatform, createRenderer);
    return demoMain();
}
