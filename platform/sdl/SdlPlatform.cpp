// SdlPlatform: the window, its GL context and the display-mode switch, the
// event pump filling the input record, and the millisecond clock,
// all over SDL2's video and event subsystems.
#include "platform/sdl/SdlPlatform.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <dlfcn.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/Base.h"
#include "engine/Log.h"
#include "platform/SoundMixer.h"
#include "render/Renderer.h"

namespace {

constexpr int COLOUR_CHANNEL_BITS = 8;
constexpr int DEPTH_BITS = 16;

// SDL's video and event subsystems, started by the first OpenWindow. They
// stay up until the process ends: closing the display connection unloads the
// GL driver, whose once-per-process allocations would then be reported as
// leaks without a library name, and a later window reuses the connection.
bool videoStarted = false;

// The GL library SDL loads for the first GL window stays loaded until the
// process ends, for the same reason: SDL unloads it with the last window,
// and a driver that SDL opened itself (EGL, for the offscreen driver) would
// then take its allocations with it.
bool glLibraryPinned = false;

// ---- Message box ---------------------------------------------------------

// SDL turns SIGINT and SIGTERM into a quit event, which only the frame loop
// reads; a message box waits in an event loop of its own (or for a helper
// process showing it). While one shows, both signals take their default
// action, so a signal still ends a run that nobody is there to click through.
class DefaultStopSignals {
public:
#ifdef _WIN32
    DefaultStopSignals() {}
#else
    DefaultStopSignals() {
        struct sigaction stop {};
        stop.sa_handler = SIG_DFL;
        sigemptyset(&stop.sa_mask);
        for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(SIGNALS[i], &stop, &saved[i]);
    }
    ~DefaultStopSignals() {
        for (int i = 0; i < SIGNAL_COUNT; ++i) sigaction(SIGNALS[i], &saved[i], nullptr);
    }

private:
    static constexpr int SIGNAL_COUNT = 2;
    static constexpr int SIGNALS[SIGNAL_COUNT] = {SIGINT, SIGTERM};
    struct sigaction saved[SIGNAL_COUNT] {};
#endif
};

void showSdlMessageBox(const char* text, const char* caption) {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) != 0) {
        logMessage("Error: Can't show a message box: %s \n", SDL_GetError());
    }
}

MessageBoxHook messageBoxHook = showSdlMessageBox;

// Every message box is also logged, so a run without anyone at the screen
// still says why it ended; a signal ends the program while the box waits.
void messageBox(const char* text) {
    logMessage("Error: %s \n", text);
    DefaultStopSignals stoppable;
    messageBoxHook(text, ERROR_CAPTION);
}

// Mesa's OpenGL driver, with the LLVM it links, takes 20 to 30 ms to map and
// relocate when the first GL window is made, and SDL's connection to the
// display takes about as long before that. This thread loads the driver file
// meanwhile, on another core; the dynamic loader keeps the two apart, and
// the window later finds the driver loaded (Mesa's drivers are one file
// under several names, so whichever it picks). It shares nothing. Skipped
// when the user points Mesa at other drivers; on a system whose GL is not
// Mesa's it only costs the load.
std::thread startLoadingGlDriver() {
#ifdef DIVIZEV_MESA_DRIVER
    if (std::getenv("LIBGL_DRIVERS_PATH") == nullptr) {
        return std::thread([] { dlopen(DIVIZEV_MESA_DRIVER, RTLD_LAZY | RTLD_LOCAL); });
    }
#endif
    return std::thread();
}

// Starts SDL's video and event subsystems once per process, on the X11
// driver (an explicit SDL_VIDEODRIVER in the environment still wins).
bool startVideo() {
    if (videoStarted) return true;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    SDL_SetHint(SDL_HINT_APP_NAME, WINDOW_CLASS);
    // SDL reads the X11 class name from its environment only.
    setenv("SDL_VIDEO_X11_WMCLASS", WINDOW_CLASS, 0);
    // The demo reads keys and never text, but SDL opens an X input method,
    // and libX11's parses the locale's whole Compose table for it (thousands
    // of lines, 10 to 30 ms of the start-up). Key presses reach the demo the
    // same without compose sequences, so the table is an empty file unless
    // the user names one.
    setenv("XCOMPOSEFILE", "/dev/null", 0);
    std::thread driverLoad = startLoadingGlDriver();
    const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (driverLoad.joinable()) driverLoad.join();
    if (started != 0) {
        logMessage("Error: Can't open the display: %s \n", SDL_GetError());
        return false;
    }
    videoStarted = true;
    return true;
}

void postQuitEvent() {
    SDL_Event quit;
    std::memset(&quit, 0, sizeof quit);
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// ---- The platform ----------------------------------------------------------

class SdlPlatform final : public NativePlatform {
public:
    // gles2: the window's context is OpenGL ES 2.0 instead of OpenGL's
    // compatibility profile.
    explicit SdlPlatform(bool gles2 = false) : gles2(gles2) {
        std::memset(&lastEvent, 0, sizeof lastEvent);
    }

    ~SdlPlatform() override {
        soundShutdown();
        releaseWindow();
    }

    bool OpenWindow(int w, int h, bool fullscreen) override;
    bool CloseWindow(bool postQuit) override;
    void PumpMessages() override;
    void Present() override {
        if (window != nullptr) SDL_GL_SwapWindow(window);
    }
    uint64_t GetTime() override {
        if (timerFrequency == 0) return 0;
        return countsToMilliseconds(SDL_GetPerformanceCounter(), timerFrequency);
    }

private:
    bool gles2 = false;
    int32_t width = 0;  // client size asked for in OpenWindow
    int32_t height = 0;

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool cursorHidden = false;    // by a fullscreen window, until it is released
    uint64_t timerFrequency = 0;  // 0 until OpenWindow reads it
    SDL_Event lastEvent;

    bool createContext();
    void readPixelDensity();
    void switchDisplayMode();
    void handleEvent(const SDL_Event& event);
    void releaseWindow();
};

bool SdlPlatform::OpenWindow(int w, int h, bool fullscreen) {
    width = w;
    height = h;
    if (!windowSizeAllowed(w, h)) return false;
    if (!startVideo()) return false;
    releaseWindow();  // a second OpenWindow replaces the first window
    // A new window starts with an empty queue, even after an earlier one.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

    // The desktop mode centres the window; without it the window still opens.
    SDL_DisplayMode desktop;
    std::memset(&desktop, 0, sizeof desktop);
    if (SDL_GetCurrentDisplayMode(0, &desktop) != 0) messageBox("Could Not Enum Display Settings");

    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, COLOUR_CHANNEL_BITS);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, COLOUR_CHANNEL_BITS);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, COLOUR_CHANNEL_BITS);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, DEPTH_BITS);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    if (gles2) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    }

    // Windowed: a framed window whose client area is centred on the desktop.
    // Fullscreen: a frameless window at the origin, switched below.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    if (fullscreen) {
        flags |= SDL_WINDOW_BORDERLESS;
        x = 0;
        y = 0;
    }
    window = SDL_CreateWindow(windowTitle(), x, y, w, h, flags);
    if (window == nullptr) {
        logMessage("Error: Can't create a window of %d x %d pixels: %s \n", w, h, SDL_GetError());
        return false;
    }
    if (!createContext()) {
        releaseWindow();
        return false;
    }
    if (!glLibraryPinned) glLibraryPinned = SDL_GL_LoadLibrary(nullptr) == 0;

    // Key presses need no text events: one fewer event per key in the queue.
    SDL_StopTextInput();
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);
    if (fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
        cursorHidden = true;
        switchDisplayMode();
    }
    readPixelDensity();
    timerFrequency = SDL_GetPerformanceFrequency();
    return true;
}

// SDL reports the pointer in window units; where the drawable has more
// pixels than that (a high-density display), the record scales it.
void SdlPlatform::readPixelDensity() {
    int units = 0, pixels = 0, unusedHeight = 0;
    SDL_GetWindowSize(window, &units, &unusedHeight);
    SDL_GL_GetDrawableSize(window, &pixels, &unusedHeight);
    input.SetPixelDensity(units > 0 && pixels > 0 ? static_cast<double>(pixels) / units : 1.0);
}

// A double-buffered RGBA context with a 16-bit depth buffer, current on this
// thread, whose drawable can be as large as the window.
bool SdlPlatform::createContext() {
    context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        logMessage("Error: Can't create the %s context: %s \n", gles2 ? "OpenGL ES 2.0" : "OpenGL",
                   SDL_GetError());
        return false;
    }
    if (SDL_GL_MakeCurrent(window, context) != 0) {
        logMessage("Error: Can't make the OpenGL context current: %s \n", SDL_GetError());
        return false;
    }
    SDL_GL_SetSwapInterval(1);  // vertical sync where the system offers it

    using GetIntegerv = void(APIENTRY*)(GLenum, GLint*);
    auto getIntegerv = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
    if (getIntegerv != nullptr) {
        GLint maxViewport[2] = {0, 0};
        getIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
        if (maxViewport[0] > 0 && (width > maxViewport[0] || height > maxViewport[1])) {
            logMessage("Error: Can't draw into a window of %d x %d pixels (at most %d x %d) \n",
                       width, height, static_cast<int>(maxViewport[0]),
                       static_cast<int>(maxViewport[1]));
            return false;
        }
    }
    return true;
}

// Switches the display to width x height at 32 bits per pixel. A mode the
// display does not have shows "Display Mode Not Compatible" and posts a quit
// event; the window stays open and OpenWindow still succeeds.
void SdlPlatform::switchDisplayMode() {
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode current;
    std::memset(&current, 0, sizeof current);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &current) != 0) {
        messageBox("Could Not Enum Display Settings");
        return;
    }
    SDL_DisplayMode wanted = current;
    wanted.format = SDL_PIXELFORMAT_RGB888;
    wanted.w = width;
    wanted.h = height;
    SDL_DisplayMode closest;
    std::memset(&closest, 0, sizeof closest);
    const bool available =
        SDL_GetClosestDisplayMode(display < 0 ? 0 : display, &wanted, &closest) != nullptr &&
        closest.w == width && closest.h == height;
    if (!available || SDL_SetWindowDisplayMode(window, &closest) != 0 ||
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN) != 0) {
        messageBox("Display Mode Not Compatible");
        postQuitEvent();
    }
}

bool SdlPlatform::CloseWindow(bool postQuit) {
    soundShutdown();
    releaseWindow();
    if (postQuit && videoStarted) postQuitEvent();
    return true;
}

void SdlPlatform::releaseWindow() {
    if (context != nullptr) {
        SDL_GL_MakeCurrent(window, nullptr);
        SDL_GL_DeleteContext(context);
        context = nullptr;
    }
    if (window != nullptr) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (cursorHidden) {
        SDL_ShowCursor(SDL_ENABLE);
        cursorHidden = false;
    }
}

// ---- Events and input ------------------------------------------------------

void SdlPlatform::PumpMessages() {
    std::memset(&lastEvent, 0, sizeof lastEvent);
    if (!videoStarted) return;
    // Pump, then take exactly one event. (SDL_PollEvent would put a sentinel
    // in the queue and then report it as "no event" on every other call.)
    SDL_PumpEvents();
    if (SDL_PeepEvents(&lastEvent, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1) {
        handleEvent(lastEvent);
    }
    if (lastEvent.type == SDL_QUIT) baseRequestQuit();
}

void SdlPlatform::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                Renderer* renderer = baseRenderer();
                if (renderer != nullptr) {
                    renderer->SetViewport(0, 0, event.window.data1, event.window.data2, 0);
                }
                readPixelDensity();
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // The releases of what is held now go to another window.
                input.LoseFocus();
            } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                postQuitEvent();
                baseRequestQuit();
            }
            break;
        case SDL_KEYDOWN: {
            // Keys pressed with Alt held are system keys and change nothing.
            if ((event.key.keysym.mod & KMOD_ALT) != 0) break;
            const int vk = sdlKeyToVirtualKey(event.key.keysym.sym);
            if (vk != 0) input.SetKey(static_cast<uint8_t>(vk), true);
            break;
        }
        case SDL_KEYUP: {
            // Releases always count, so no key stays down behind Alt.
            const int vk = sdlKeyToVirtualKey(event.key.keysym.sym);
            if (vk != 0) input.SetKey(static_cast<uint8_t>(vk), false);
            break;
        }
        case SDL_MOUSEMOTION: {
            // The pointer is where the newest queued motion puts it: motion
            // events are merged, so a moving mouse cannot build up a backlog
            // that delays the keys behind it.
            SDL_Event newer;
            const SDL_Event* latest = &event;
            while (SDL_PeepEvents(&newer, 1, SDL_GETEVENT, SDL_MOUSEMOTION, SDL_MOUSEMOTION) == 1) {
                latest = &newer;
            }
            input.MovePointer(latest->motion.x, latest->motion.y);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            if (event.button.button == SDL_BUTTON_LEFT) input.SetButton(MouseButton::LEFT, down);
            if (event.button.button == SDL_BUTTON_MIDDLE)
                input.SetButton(MouseButton::MIDDLE, down);
            if (event.button.button == SDL_BUTTON_RIGHT) input.SetButton(MouseButton::RIGHT, down);
            break;
        }
        case SDL_MOUSEWHEEL: {
            // +1 per notch away from the user; the last wheel event's value
            // replaces the one before. A sideways scroll (a tilting wheel or
            // a touchpad) has no vertical notches and leaves the value alone.
            if (event.wheel.y == 0) break;
            int notches = event.wheel.y;
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            input.TurnWheel(static_cast<float>(notches));
            break;
        }
        default:
            break;
    }
}

}  // namespace

Platform* createSdlPlatform() {
    return new SdlPlatform();
}

Platform* createSdlGles2Platform() {
    return new SdlPlatform(true);
}

void sdlSetMessageBoxHook(MessageBoxHook hook) {
    messageBoxHook = hook != nullptr ? hook : showSdlMessageBox;
}
