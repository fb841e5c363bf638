// divizev: wires the native platform (Win32 or SDL) and the OpenGL renderer
// (or, with "GLES2 1" in divizev.ini on Linux, an OpenGL ES 2.0 context and
// the shader renderer) into the Base and runs the demo, or records it into a
// video file (--capture, Linux build); --greetings checks a greeting text.
// While the music plays, the show's clock follows the music heard.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/Demo.h"
#include "demo/MusicClock.h"
#include "demo/ShowRenderer.h"
#include "demo/StandardStreams.h"
#include "demo/greeting/Greetings.h"
#include "engine/Base.h"
#include "engine/Config.h"
#include "engine/Log.h"
#include "platform/Native.h"
#include "xmplayer/XmPlayer.h"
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

// `divizev --greetings FILE`: checks the file; 0 with a line on standard
// output saying what it holds, or 1 with every problem on standard error.
int greetingCheckMain(const char* path) {
    Greeting greeting;
    std::vector<GreetingProblem> problems;
    if (!readGreetingFile(path, greeting, problems)) {
        for (const GreetingProblem& problem : problems) {
            std::fprintf(stderr, "%s\n", greetingProblemLine(path, problem).c_str());
        }
        return 1;
    }
    size_t lines = 0;
    for (const GreetingPage& page : greeting.pages) lines += page.lines.size();
    const std::string said = std::string(path) +
                             ": a good greeting: " + std::to_string(greeting.header.size()) +
                             " header rows, " + std::to_string(greeting.pages.size()) + " pages, " +
                             std::to_string(lines) + " lines; one cycle of its pages takes " +
                             std::to_string(greetingCycleMs(greeting) / 1000) + " s\n";
    std::fputs(said.c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    openStandardStreams();
    std::vector<std::string> args(argv + 1, argv + argc);
    // `divizev --greetings FILE` checks a greeting text and needs no data/.
    if (args.size() == 2 && args[0] == "--greetings") return greetingCheckMain(args[1].c_str());
    // A capture's video and greeting file are named from the folder divizev
    // was started in, which it may leave for its own to find data/.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        std::error_code error;
        if (args[i] != "--greetings" && args[i] != "--capture") continue;
        const std::filesystem::path absolute = std::filesystem::absolute(args[i + 1], error);
        if (!absolute.empty()) args[i + 1] = absolute.string();
    }
    enterProgramFolder();
    if (argc > 1) {
#ifndef _WIN32
        return captureMain(args, createOffscreenPlatform, createRenderer);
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
    // greetings.txt beside divizev.ini replaces the built-in pages.
    Greeting greeting = builtInGreeting();
    loadShowGreeting(GREETING_FILE, greeting);
    // A greeting of one's own names its own words in the window's title.
    setWindowTitle(greetingTitle(greeting));
    baseSetFactories(createMusicClockPlatform, createRenderer);
    return demoMain(playMusicOnClock(musicClock, xmPlay), 0, 0, greeting);
}
