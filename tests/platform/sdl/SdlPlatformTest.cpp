// SdlPlatform under Xvfb: the window and its context, sizes it refuses, the
// fullscreen mode check, and the event pump fed with pushed SDL events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Base.h"
#include "platform/sdl/SdlPlatform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderer.h"

namespace {

// Every (text, caption) pair the platform would have shown as a message box, in order; cleared in
// SetUp.
std::vector<std::pair<std::string, std::string>> boxes;

void recordBox(const char* text, const char* caption) {
    boxes.emplace_back(text, caption);
}

class SdlPlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        baseResetForTests();
        boxes.clear();
        // Routes message boxes into boxes so no dialog blocks the run.
        sdlSetMessageBoxHook(recordBox);
    }
    // Closes the window before destroying the platform, then resets the Base so the next test
    // starts with no quit request.
    void TearDown() override {
        if (platform) platform->CloseWindow(false);
        platform.reset();
        baseResetForTests();
        sdlSetMessageBoxHook(nullptr);
    }

    // Replaces any earlier platform on each call and keeps the platform even when OpenWindow
    // fails, so tests can still call GetTime and CloseWindow on it; opened holds the result.
    Platform* open(int w, int h, bool fullscreen = false) {
        platform.reset(createSdlPlatform());
        opened = platform->OpenWindow(w, h, fullscreen);
        return platform.get();
    }

    LogCapture log;
    std::unique_ptr<Platform> platform;
    bool opened = false;
};

// How many events of the type (default: any) wait in the queue.
int pendingEvents(Uint32 type = 0) {
    // Pumping first moves what the display server has sent into SDL's queue, so the count below
    // sees it.
    SDL_PumpEvents();
    // A null array with SDL_PEEKEVENT only counts matching events and leaves them queued for the
    // platform's own pump.
    return type == 0 ? SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT)
                     : SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, type, type);
}

TEST_F(SdlPlatformTest, WindowIsCentredAtTheAskedSizeWithTitleAndContext) {
    open(800, 600);
    ASSERT_TRUE(opened) << log.Text();
    // The platform's window is found through the GL context it made current, since the platform
    // exposes neither.
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(SDL_GL_GetCurrentContext(), nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "divizev - vazurud baguette");
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &desktop), 0);
    int x = -1, y = -1;
    SDL_GetWindowPosition(window, &x, &y);
    // Centred means half the desktop less half the window: on a 1920 x 1080 desktop, 960 - 400 =
    // 560 and 540 - 300 = 240.
    EXPECT_EQ(x, desktop.w / 2 - 400);
    EXPECT_EQ(y, desktop.h / 2 - 300);
    int value = 0;
    SDL_GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &value);
    EXPECT_EQ(value, 1);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &value);
    EXPECT_GE(value, 16);
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &value);
    EXPECT_GE(value, 8);
    EXPECT_TRUE(boxes.empty());
    // A successful open logs nothing at all.
    EXPECT_TRUE(log.Messages().empty());

    platform->Present();
    EXPECT_TRUE(platform->CloseWindow(false));
    // Closing releases the GL context, so none is current afterwards.
    EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

TEST_F(SdlPlatformTest, SizesThatCannotBeAWindowFailWithALogLine) {
    // Zero, negative and oversized widths and heights, each alone with a usable other side.
    const std::pair<int, int> sizes[] = {{0, 600},  {800, 0},      {-1, 600},
                                         {800, -5}, {100000, 600}, {640, 20000}};
    for (const auto& [w, h] : sizes) {
        log.Clear();
        open(w, h);
        EXPECT_FALSE(opened) << w << "x" << h;
        ASSERT_EQ(log.Messages().size(), 1u) << w << "x" << h;
        // rfind with position 0 matches only at the start, so this checks the log line begins with
        // the message naming both sides.
        EXPECT_EQ(log.Messages()[0].rfind("Error: Can't open a window of " + std::to_string(w) +
                                              " x " + std::to_string(h) + " pixels",
                                          0),
                  0u);
        // After a failed open the clock reads 0, and closing with or without a quit request still
        // succeeds.
        EXPECT_EQ(platform->GetTime(), 0u);
        EXPECT_TRUE(platform->CloseWindow(false));
        EXPECT_TRUE(platform->CloseWindow(true));
    }
}

TEST_F(SdlPlatformTest, NoDisplayFailsWithTheReasonAndTheBaseShutsDownCleanly) {
    // The display connection lives as long as the process; ctest runs every
    // test in a process of its own.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "a display is already open";
    // DISPLAY is saved as text, since the pointer getenv returns may not survive setenv.
    const char* display = std::getenv("DISPLAY");
    const std::string savedDisplay = display != nullptr ? display : "";
    // An X display that is expected not to exist, so SDL's video start-up fails.
    setenv("DISPLAY", ":4321", 1);
    baseSetFactories(createSdlPlatform,
                     [] { return static_cast<Renderer*>(new RecordingRenderer()); });
    // Startup through the Base is expected to log the reason and raise quit rather than stop the
    // process.
    baseStartup(640, 480, false);
    EXPECT_TRUE(baseQuitRequested());
    const std::string text = log.Text();
    EXPECT_NE(text.find("Error: Can't open the display: "), std::string::npos) << text;
    auto* recorder = static_cast<RecordingRenderer*>(baseRenderer());
    // The renderer was created but never got Init, since no window or context came to be.
    EXPECT_EQ(recorder->Log().Count("Init"), 0);
    // The platform stays usable after the failure: its clock reads 0, pumping does nothing
    // harmful, and shutdown then clears it.
    EXPECT_EQ(basePlatform()->GetTime(), 0u);
    basePlatform()->PumpMessages();
    baseShutdown(false);
    EXPECT_EQ(basePlatform(), nullptr);
    // Restores DISPLAY; an unset one comes back as an empty string.
    setenv("DISPLAY", savedDisplay.c_str(), 1);
}

TEST_F(SdlPlatformTest, FullscreenInAModeTheDisplayLacksShowsTheBoxAndQuits) {
    // No display offers 1234 x 567.
    open(1234, 567, true);
    // The open itself still reports success; the mismatch is handled by the box, a hidden cursor
    // and a queued quit event.
    EXPECT_TRUE(opened) << log.Text();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              std::make_pair(std::string("Display Mode Not Compatible"), std::string("Error")));
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(pendingEvents(SDL_QUIT), 1);
    // The pump takes one event per call, so up to 100 pumps are allowed for the quit event to be
    // worked off.
    for (int i = 0; i < 100 && !baseQuitRequested(); ++i) platform->PumpMessages();
    EXPECT_TRUE(baseQuitRequested());
}

// A box waits for a click an unattended run never gets; SDL would only queue
// the signal as a quit event that nobody reads meanwhile.
TEST_F(SdlPlatformTest, SignalEndsTheProgramWhileTheBoxWaits) {
    // The threadsafe style runs the death test in a freshly started process, which matters with
    // SDL's threads already running in this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const int signal : {SIGTERM, SIGINT}) {
        // Static because the hook must be a captureless lambda to convert to a plain function
        // pointer, so it reads the signal from here.
        static int raised;
        raised = signal;
        // std::exit(0) would end the child with status 0 and fail KilledBySignal, so only a death
        // by the signal while the hook is still waiting passes.
        EXPECT_EXIT(
            {
                sdlSetMessageBoxHook([](const char*, const char*) {
                    std::raise(raised);
                    SDL_Delay(3000);  // still "showing" when the signal comes
                });
                open(1234, 567, true);
                std::exit(0);
            },
            testing::KilledBySignal(signal), "");
    }
}

TEST_F(SdlPlatformTest, FullscreenAtTheDesktopSizeSwitchesWithoutABox) {
    // Video must be up before the desktop mode can be read, since no window is open yet.
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &desktop), 0);
    open(desktop.w, desktop.h, true);
    EXPECT_TRUE(opened) << log.Text();
    EXPECT_TRUE(boxes.empty());
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    // Asking for exactly the desktop's mode is expected to give a real fullscreen window and queue
    // no quit.
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(pendingEvents(SDL_QUIT), 0);
}

TEST_F(SdlPlatformTest, CloseWindowPostsAQuitEventOnlyWhenAsked) {
    open(320, 240);
    ASSERT_TRUE(opened) << log.Text();
    // Without the flag no quit event is posted; with it exactly one is.
    EXPECT_TRUE(platform->CloseWindow(false));
    EXPECT_EQ(pendingEvents(SDL_QUIT), 0);
    EXPECT_TRUE(platform->CloseWindow(true));
    EXPECT_EQ(pendingEvents(SDL_QUIT), 1);
}

// ---- Event pump ------------------------------------------------------------

// A window opened through the Base with a recording renderer, its start-up
// events already worked off.
class PumpTest : public SdlPlatformTest {
protected:
    void SetUp() override {
        SdlPlatformTest::SetUp();
        baseSetFactories(createSdlPlatform,
                         [] { return static_cast<Renderer*>(new RecordingRenderer()); });
        // The window is opened through the Base so that resize events reach the recording
        // renderer.
        baseStartup(640, 480, false);
        ASSERT_FALSE(baseQuitRequested());
        p = basePlatform();
        // One event per pump, so draining may take many calls; the cap of 1000 stops a queue that
        // keeps refilling.
        for (int i = 0; i < 1000 && pendingEvents() != 0; ++i) p->PumpMessages();
        // From here on the queue holds only what the test pushes (and quit
        // events): other windows on the same X server cannot slip focus or
        // crossing events in between.
        SDL_SetEventFilter(onlyPushed, nullptr);
        ASSERT_EQ(pendingEvents(), 0);
        // Clears the renderer's start-up calls, so tests see only what their own events caused.
        recorder()->Log().Clear();
    }
    void TearDown() override {
        // The filter is removed before shutdown, and platform in the base fixture stays null here,
        // so its TearDown closes nothing twice.
        SDL_SetEventFilter(nullptr, nullptr);
        baseShutdown(false);
        SdlPlatformTest::TearDown();
    }
    RecordingRenderer* recorder() { return static_cast<RecordingRenderer*>(baseRenderer()); }

    // Pushed events carry this window id; the platform does not look at it.
    static constexpr Uint32 PUSHED = 0x7e57;
    static int SDLCALL onlyPushed(void*, SDL_Event* event) {
        // A nonzero return keeps the event; key, motion, button, wheel and window events all keep
        // their window id at the same place in SDL_Event, so reading it through event->window
        // covers each.
        return event->type == SDL_QUIT || event->window.windowID == PUSHED;
    }
    // SDL_PushEvent returns 1 only when the event was queued and not dropped by the filter.
    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
    static SDL_Event motion(Sint32 x, Sint32 y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = PUSHED;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
    static SDL_Event key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = PUSHED;
        // The state is set to match the type, so a key-up also carries SDL_RELEASED.
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }
    static SDL_Event windowEvent(Uint8 what, int data1 = 0, int data2 = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = PUSHED;
        e.window.event = what;
        e.window.data1 = data1;
        e.window.data2 = data2;
        return e;
    }
    static SDL_Event button(Uint32 type, Uint8 which) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = PUSHED;
        e.button.button = which;
        return e;
    }
    static SDL_Event wheel(int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL, int x = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = PUSHED;
        e.wheel.x = x;
        e.wheel.y = y;
        e.wheel.direction = direction;
        return e;
    }
    Vec4 buttons() {
        Vec4 position, state;
        EXPECT_TRUE(p->GetMouse(&position, &state));
        return state;
    }

    Platform* p = nullptr;
};

TEST_F(PumpTest, EmptyQueueChangesNothing) {
    p->PumpMessages();
    EXPECT_FALSE(baseQuitRequested());
    EXPECT_EQ(recorder()->Log().Size(), 0u);
}

TEST_F(PumpTest, EscapeIsDownFromItsKeyDownUntilItsKeyUp) {
    push(key(SDL_KEYDOWN, SDLK_ESCAPE));
    // Pushing alone changes nothing; the key counts only once a pump has taken its event, and
    // stays down over pumps with no new event.
    EXPECT_FALSE(p->IsKeyDown(27));
    p->PumpMessages();
    EXPECT_TRUE(p->IsKeyDown(27));
    p->PumpMessages();
    EXPECT_TRUE(p->IsKeyDown(27));
    push(key(SDL_KEYUP, SDLK_ESCAPE));
    p->PumpMessages();
    EXPECT_FALSE(p->IsKeyDown(27));
    EXPECT_FALSE(baseQuitRequested());
}

TEST_F(PumpTest, OneEventPerPump) {
    push(key(SDL_KEYDOWN, SDLK_a));
    push(key(SDL_KEYDOWN, SDLK_b));
    push(key(SDL_KEYUP, SDLK_a));
    p->PumpMessages();
    // Letter keys are reported under their upper-case code, 'A' for SDLK_a.
    EXPECT_TRUE(p->IsKeyDown('A'));
    EXPECT_FALSE(p->IsKeyDown('B'));
    p->PumpMessages();
    EXPECT_TRUE(p->IsKeyDown('A'));
    EXPECT_TRUE(p->IsKeyDown('B'));
    p->PumpMessages();
    EXPECT_FALSE(p->IsKeyDown('A'));
    EXPECT_TRUE(p->IsKeyDown('B'));
}

TEST_F(PumpTest, KeysWithAltHeldAreSystemKeysAndChangeNothing) {
    push(key(SDL_KEYDOWN, SDLK_F4, KMOD_LALT));
    p->PumpMessages();
    // 115 is F4 in the table below (F1 is 112); with Alt held the key-down is not recorded.
    EXPECT_FALSE(p->IsKeyDown(115));
    // Codes above 127 have entries of their own.
    push(key(SDL_KEYDOWN, SDLK_SEMICOLON));
    p->PumpMessages();
    // The semicolon maps to 186, and 58 (186 - 128) stays up, so high codes are not folded onto
    // low ones.
    EXPECT_TRUE(p->IsKeyDown(186));
    EXPECT_FALSE(p->IsKeyDown(186 - 128));
}

TEST_F(PumpTest, CloseRequestRaisesQuitAtOnceAndPostsAQuitEvent) {
    push(windowEvent(SDL_WINDOWEVENT_CLOSE));
    p->PumpMessages();
    EXPECT_TRUE(baseQuitRequested());
    // Quit is raised in the same pump as the close request, and a quit event is also queued.
    EXPECT_GE(pendingEvents(SDL_QUIT), 1);
}

TEST_F(PumpTest, QuitEventRaisesQuit) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    p->PumpMessages();
    EXPECT_TRUE(baseQuitRequested());
}

TEST_F(PumpTest, ResizeSetsTheViewportOnly) {
    push(windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1024, 768));
    p->PumpMessages();
    ASSERT_EQ(recorder()->Log().Ops(), std::vector<std::string>{"SetViewport"});
    // The new size reaches the renderer as a viewport from the origin, and no other renderer call
    // follows.
    EXPECT_EQ(recorder()->Log().calls[0].ints, (std::vector<int64_t>{0, 0, 1024, 768, 0}));
}

TEST_F(PumpTest, PointerButtonsAndWheel) {
    push(motion(123, 45));
    p->PumpMessages();
    Vec4 position, state;
    EXPECT_TRUE(p->GetMouse(&position, &state));
    EXPECT_EQ(position.x, 123.0f);
    EXPECT_EQ(position.y, 45.0f);
    EXPECT_EQ(position.z, 0.0f);
    EXPECT_EQ(position.w, 1.0f);

    // Queued motion is merged into the newest position; the key behind it
    // comes with the next pump.
    for (int i = 1; i <= 3; ++i) push(motion(200 + i, 100 + i));
    push(key(SDL_KEYDOWN, SDLK_SPACE));
    p->PumpMessages();
    EXPECT_TRUE(p->GetMouse(&position, &state));
    EXPECT_EQ(position.x, 203.0f);
    EXPECT_EQ(position.y, 103.0f);
    EXPECT_FALSE(p->IsKeyDown(32));
    p->PumpMessages();
    EXPECT_TRUE(p->IsKeyDown(32));

    struct Step {
        Uint32 type;
        Uint8 button;
        float left, middle, right;
    };
    // Each step gives the left, middle and right state after one press or release, so buttons are
    // tracked apart and a release clears only its own.
    for (const Step s : {Step{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 0, 0},
                         Step{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1, 1, 0},
                         Step{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1, 1},
                         Step{SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 0, 1, 1},
                         Step{SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 0, 1, 0},
                         Step{SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 0, 0, 0}}) {
        push(button(s.type, s.button));
        p->PumpMessages();
        const Vec4 b = buttons();
        EXPECT_EQ(b.x, s.left);
        EXPECT_EQ(b.y, s.middle);
        EXPECT_EQ(b.z, s.right);
    }

    // Two notches towards the user in separate events: replaced, not added.
    push(wheel(-1));
    push(wheel(-1));
    p->PumpMessages();
    p->PumpMessages();
    EXPECT_EQ(buttons().w, -1.0f);
    p->PumpMessages();
    EXPECT_EQ(buttons().w, -1.0f);
    push(wheel(2));
    p->PumpMessages();
    EXPECT_EQ(buttons().w, 2.0f);
    // A flipped wheel of 1 is stored as -1.
    push(wheel(1, SDL_MOUSEWHEEL_FLIPPED));
    p->PumpMessages();
    EXPECT_EQ(buttons().w, -1.0f);
    // A sideways scroll (a tilt wheel or a touchpad) leaves the value alone.
    push(wheel(0, SDL_MOUSEWHEEL_NORMAL, 3));
    p->PumpMessages();
    EXPECT_EQ(buttons().w, -1.0f);
}

TEST_F(PumpTest, FocusLossReleasesEveryHeldKeyAndButtonAndKeepsThePointer) {
    for (const SDL_Event& e :
         {key(SDL_KEYDOWN, SDLK_ESCAPE), key(SDL_KEYDOWN, SDLK_a), key(SDL_KEYDOWN, SDLK_SEMICOLON),
          button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT),
          button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT), wheel(1), motion(77, 66)}) {
        push(e);
        p->PumpMessages();
    }
    ASSERT_TRUE(p->IsKeyDown(27) && p->IsKeyDown('A') && p->IsKeyDown(186));
    ASSERT_EQ(buttons().x, 1.0f);

    // The releases that follow go to the window that took the focus.
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    p->PumpMessages();
    // Every one of the 256 codes reads up afterwards, the high semicolon entry (186) included.
    for (int vk = 0; vk < 256; ++vk)
        EXPECT_FALSE(p->IsKeyDown(static_cast<unsigned char>(vk))) << vk;
    Vec4 position, state;
    EXPECT_TRUE(p->GetMouse(&position, &state));
    EXPECT_EQ(state.x, 0.0f);
    EXPECT_EQ(state.y, 0.0f);
    EXPECT_EQ(state.z, 0.0f);
    // The wheel keeps its last turn of 1, and the pointer keeps its last position.
    EXPECT_EQ(state.w, 1.0f) << "the last wheel turn is not a held button";
    EXPECT_EQ(position.x, 77.0f);
    EXPECT_EQ(position.y, 66.0f);
    EXPECT_FALSE(baseQuitRequested());

    // Back in focus, keys count again.
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    push(key(SDL_KEYDOWN, SDLK_ESCAPE));
    p->PumpMessages();
    // Two pumps: the first takes the focus event, the second the key-down.
    p->PumpMessages();
    EXPECT_TRUE(p->IsKeyDown(27));
}

TEST_F(PumpTest, TimeRunsInMillisecondsOnceTheWindowIsOpen) {
    const uint64_t first = p->GetTime();
    // Once a window is open the clock is above 0 and never goes back between reads.
    EXPECT_GT(first, 0u);
    EXPECT_GE(p->GetTime(), first);
}

// ---- Pure helpers ----------------------------------------------------------

TEST(SdlClock, CountsToMillisecondsTruncatesAndNeverWraps) {
    // 7,159,090 counts at 3,579,545 per second is exactly 2 s, so 2000 ms; one count fewer
    // truncates to 1999.
    EXPECT_EQ(countsToMilliseconds(7159090, 3579545), 2000u);
    EXPECT_EQ(countsToMilliseconds(7159089, 3579545), 1999u);
    // A frequency of 0 gives 0 rather than a division by zero.
    EXPECT_EQ(countsToMilliseconds(12345, 0), 0u);
    // A nanosecond counter after a year of uptime: counter x 1000 exceeds 64 bits.
    const uint64_t yearNs = 365ull * 24 * 3600 * 1000000000ull;
    // yearNs is about 3.15e16, and times 1000 it passes the 1.8e19 limit of 64 bits, so the result
    // must come from a division that does not multiply first.
    EXPECT_EQ(countsToMilliseconds(yearNs, 1000000000ull), yearNs / 1000000ull);
}

TEST(SdlKeys, TableMapsToWindowsVirtualKeys) {
    // Both Enter keys give 13; keys with no entry, and SDLK_UNKNOWN, give 0.
    const std::pair<SDL_Keycode, int> table[] = {
        {SDLK_ESCAPE, 27},   {SDLK_RETURN, 13},   {SDLK_KP_ENTER, 13},   {SDLK_SPACE, 32},
        {SDLK_a, 65},        {SDLK_z, 90},        {SDLK_0, 48},          {SDLK_9, 57},
        {SDLK_LEFT, 37},     {SDLK_UP, 38},       {SDLK_RIGHT, 39},      {SDLK_DOWN, 40},
        {SDLK_F1, 112},      {SDLK_F12, 123},     {SDLK_F13, 124},       {SDLK_F24, 135},
        {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9},       {SDLK_LSHIFT, 16},     {SDLK_RCTRL, 17},
        {SDLK_LALT, 18},     {SDLK_KP_0, 96},     {SDLK_KP_9, 105},      {SDLK_DELETE, 46},
        {SDLK_PAGEUP, 33},   {SDLK_HOME, 36},     {SDLK_SEMICOLON, 186}, {SDLK_QUOTE, 222},
        {SDLK_UNKNOWN, 0},   {SDLK_AUDIOPLAY, 0},
    };
    for (const auto& [sym, vk] : table) EXPECT_EQ(sdlKeyToVirtualKey(sym), vk) << sym;
}

}  // namespace
