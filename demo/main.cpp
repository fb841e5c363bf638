// divizev: wires the native platform (Win32 or SDL) and the OpenGL renderer
// (or, with "GLES2 1" in divizev.ini on Linux, an OpenGL ES 2.0 context and
// the shader renderer) into the Base and runs the demo, or records it into a
// video file (--capture, Linux build). While the music plays, the show's
// clock follows the music heard.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demo/Demo.h"
#include "demo/MusicClock.h"
#include "demo/SkipInvisible.h"
#include "demo/StandardStreams.h"
#include "engine/Base.h"
#include "engine/Config.h"
#include "engine/Log.h"
#include "platform/Native.h"
#include "render/FrameCache.h"
#include "render/gl/GLRenderer.h"
#include "xmplayer/XmPlayer.h"
#ifndef _WIN32
#include "demo/capture/Capture.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/gles2/Gles2Renderer.h"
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
#ifndef _WIN32
    if (gles2Requested()) {
        logMessage("Renderer: OpenGL ES 2.0 shaders\n");
        auto* shaders = new Gles2Renderer();
        return createSkipInvisibleRenderer(
            createFrameCacheRenderer(shaders, createGles2FramePicture(shaders)));
    }
#endif
    logMessage("Renderer: OpenGL 1.1\n");
    return createSkipInvisibleRenderer(
        createFrameCacheRenderer(createGlRenderer(), createGlFramePicture()));
}

Platform* createPlatform() {
#ifndef _WIN32
    if (gles2Requested()) return createSdlGles2Platform();
#endif
    return createNativePlatform();
}

// The show's clock: the platform's until the music plays, then the music's
// position on the sound output's own clock, so picture and music stay
// together whatever the output's rate or its gaps.
MusicClock musicClock;

Platform* createMusicClockPlatform() {
    Platform* real = createPlatform();
    return real != nullptr ? new MusicClockPlatform(real, musicClock, xmGetPlayedFrames) : nullptr;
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
    baseSetFactories(createMusicClockPlatform, createRenderer);
    return demoMain(playMusicOnClock(musicClock, xmPlay));
}
