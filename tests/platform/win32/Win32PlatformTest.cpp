// Win32Platform under Wine on an X screen: the window of class DivizevEngine
// with its title, client size, position and GL context, the sizes it refuses,
// the fullscreen mode it cannot have, and the message pump fed with posted
// messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Base.h"
#include "platform/win32/Win32Platform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderer.h"

namespace {

std::vector<std::pair<std::string, std::string>> boxes;

void recordBox(const char* text, const char* caption) {
    boxes.emplace_back(text, caption);
}

HWND demoWindow() {
    return FindWindowA("DivizevEngine", "divizev - vazurud baguette");
}

// Whether a message waits for this thread; `type` 0 means any.
bool pending(UINT type = 0) {
    MSG message;
    return PeekMessageA(&message, nullptr, type, type, PM_NOREMOVE) != 0;
}

class Win32PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        baseResetForTests();
        boxes.clear();
        win32SetMessageBoxHook(recordBox);
    }
    void TearDown() override {
        if (platform) platform->CloseWindow(false);
        platform.reset();
        baseResetForTests();
        win32SetMessageBoxHook(nullptr);
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    Platform* open(int w, int h, bool fullscreen = false) {
        platform.reset(createWin32Platform());
        opened = platform->OpenWindow(w, h, fullscreen);
        return platform.get();
    }

    LogCapture log;
    std::unique_ptr<Platform> platform;
    bool opened = false;
};

TEST_F(Win32PlatformTest, WindowHasTitleClientSizePositionAndContext) {
    open(640, 480);
    ASSERT_TRUE(opened) << log.Text();
    HWND window = demoWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(wglGetCurrentContext(), nullptr);
    RECT client;
    ASSERT_TRUE(GetClientRect(window, &client));
    EXPECT_EQ(client.right - client.left, 640);
    EXPECT_EQ(client.bottom - client.top, 480);
    // The window's corner where a centred 640 x 480 area would start.
    DEVMODEA desktop{};
    desktop.dmSize = sizeof desktop;
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &desktop));
    RECT outer;
    ASSERT_TRUE(GetWindowRect(window, &outer));
    EXPECT_EQ(outer.left, static_cast<LONG>(desktop.dmPelsWidth) / 2 - 320);
    EXPECT_EQ(outer.top, static_cast<LONG>(desktop.dmPelsHeight) / 2 - 240);

    PIXELFORMATDESCRIPTOR format{};
    HDC dc = wglGetCurrentDC();
    ASSERT_NE(DescribePixelFormat(dc, GetPixelFormat(dc), sizeof format, &format), 0);
    EXPECT_NE(format.dwFlags & PFD_DOUBLEBUFFER, 0u);
    EXPECT_GE(format.cColorBits, 24);
    EXPECT_GE(format.cDepthBits, 16);
    EXPECT_GT(platform->GetTime(), 0u);

    EXPECT_TRUE(platform->CloseWindow(false));
    EXPECT_EQ(demoWindow(), nullptr);
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_FALSE(pending(WM_QUIT));
    platform.reset();
}

TEST_F(Win32PlatformTest, RefusesSizesThatCannotBeAWindow) {
    struct Size {
        int w, h;
    };
    for (const Size& size : {Size{0, 480}, Size{640, 0}, Size{-640, 480},
                             Size{MAX_WINDOW_SIDE + 1, 480}, Size{640, MAX_WINDOW_SIDE + 1}}) {
        log.Clear();
        open(size.w, size.h);
        EXPECT_FALSE(opened) << size.w << " x " << size.h;
        EXPECT_TRUE(log.Has("Error: Can't open a window of " + std::to_string(size.w) + " x " +
                            std::to_string(size.h) + " pixels (1 to 16384 on each side) \n"))
            << log.Text();
        EXPECT_EQ(platform->GetTime(), 0u);  // the clock was never started
        // The Base shuts down the same way after a failed start.
        EXPECT_TRUE(platform->CloseWindow(false));
    }
}

TEST_F(Win32PlatformTest, FullscreenInAModeTheDisplayLacksShowsTheBoxAndQuits) {
    open(1234, 567, true);
    EXPECT_TRUE(opened) << log.Text();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              std::make_pair(std::string("Display Mode Not Compatible"), std::string("Error")));
    // The quit message ends the run once the pump takes it.
    for (int i = 0; i < 1000 && !baseQuitRequested(); ++i) platform->PumpMessages();
    EXPECT_TRUE(baseQuitRequested());
}

// A window opened through the Base with a recording renderer, its start-up
// messages already worked off.
class PumpTest : public Win32PlatformTest {
protected:
    void SetUp() override {
        Win32PlatformTest::SetUp();
        baseSetFactories(createWin32Platform,
                         [] { return static_cast<Renderer*>(new RecordingRenderer()); });
        baseStartup(640, 480, false);
        ASSERT_FALSE(baseQuitRequested());
        p = basePlatform();
        window = demoWindow();
        ASSERT_NE(window, nullptr);
        drain();
        recorder()->Log().Clear();
    }
    void TearDown() override {
        baseShutdown(false);
        Win32PlatformTest::TearDown();
    }
    RecordingRenderer* recorder() { return static_cast<RecordingRenderer*>(baseRenderer()); }
    // Pumps until the queue is empty: the window system may queue messages
    // of its own between the posted ones.
    void drain() {
        for (int i = 0; i < 1000 && pending(); ++i) p->PumpMessages();
    }
    void post(UINT message, WPARAM wParam, LPARAM lParam = 0) {
        ASSERT_TRUE(PostMessageA(window, message, wParam, lParam));
    }

    Platform* p = nullptr;
    HWND window = nullptr;
};

TEST_F(PumpTest, OneMessagePerPumpForKeys) {
    p->PumpMessages();  // an empty queue changes nothing
    EXPECT_FALSE(baseQuitRequested());
    post(WM_KEYDOWN, VK_ESCAPE);
    post(WM_KEYDOWN, 0xBA);  // a code above 127 has its own entry
    p->PumpMessages();
    EXPECT_TRUE(p->IsKeyDown(27));
    EXPECT_FALSE(p->IsKeyDown(0xBA));
    p->PumpMessages();
    EXPECT_TRUE(p->IsKeyDown(0xBA));
    post(WM_KEYUP, VK_ESCAPE);
    post(WM_SYSKEYDOWN, 'A');  // with Alt held: nothing
    drain();
    EXPECT_FALSE(p->IsKeyDown(27));
    EXPECT_FALSE(p->IsKeyDown('A'));
    EXPECT_TRUE(p->IsKeyDown(0xBA));
}

TEST_F(PumpTest, ButtonsAndTheVerticalWheelOnly) {
    struct Step {
        UINT message;
        WPARAM wParam;
        float left, middle, right, wheel;
    };
    const WPARAM towardsUser = static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16;
    const Step steps[] = {
        {WM_LBUTTONDOWN, 0, 1, 0, 0, 0},
        {WM_MBUTTONDOWN, 0, 1, 1, 0, 0},
        {WM_RBUTTONDOWN, 0, 1, 1, 1, 0},
        {WM_LBUTTONUP, 0, 0, 1, 1, 0},
        {WM_MOUSEWHEEL, towardsUser, 0, 1, 1, -1},
        {WM_MOUSEWHEEL, towardsUser, 0, 1, 1, -1},         // replaced, not added
        {WM_MOUSEHWHEEL, WPARAM{240} << 16, 0, 1, 1, -1},  // horizontal: no change
        {WM_MOUSEWHEEL, WPARAM{240} << 16, 0, 1, 1, 2},
        {WM_MBUTTONUP, 0, 0, 0, 1, 2},
        {WM_RBUTTONUP, 0, 0, 0, 0, 2},
    };
    for (const Step& step : steps) {
        post(step.message, step.wParam);
        drain();
        Vec4 position, buttons;
        ASSERT_TRUE(p->GetMouse(&position, &buttons));
        EXPECT_EQ(position.w, 1.0f);
        EXPECT_EQ(buttons.x, step.left) << step.message;
        EXPECT_EQ(buttons.y, step.middle) << step.message;
        EXPECT_EQ(buttons.z, step.right) << step.message;
        EXPECT_EQ(buttons.w, step.wheel) << step.message;
    }
}

TEST_F(PumpTest, FocusLossReleasesEveryHeldKeyAndButton) {
    post(WM_KEYDOWN, VK_ESCAPE);
    post(WM_KEYDOWN, 'A');
    post(WM_LBUTTONDOWN, 0);
    post(WM_RBUTTONDOWN, 0);
    drain();
    ASSERT_TRUE(p->IsKeyDown(27));
    // The releases that follow go to the window that took the focus.
    post(WM_KILLFOCUS, 0);
    drain();
    EXPECT_FALSE(p->IsKeyDown(27));
    EXPECT_FALSE(p->IsKeyDown('A'));
    Vec4 position, buttons;
    ASSERT_TRUE(p->GetMouse(&position, &buttons));
    EXPECT_EQ(buttons.x, 0.0f);
    EXPECT_EQ(buttons.z, 0.0f);
    EXPECT_FALSE(baseQuitRequested());
    post(WM_KEYDOWN, VK_ESCAPE);
    drain();
    EXPECT_TRUE(p->IsKeyDown(27));
}

TEST_F(PumpTest, ResizeSetsTheViewport) {
    post(WM_SIZE, SIZE_RESTORED, MAKELPARAM(1024, 768));
    p->PumpMessages();
    ASSERT_EQ(recorder()->Log().Ops(), std::vector<std::string>{"SetViewport"});
    EXPECT_EQ(recorder()->Log().calls[0].ints, (std::vector<int64_t>{0, 0, 1024, 768, 0}));
}

TEST_F(PumpTest, CloseRequestQuitsAtOnceAndPostsQuit) {
    post(WM_CLOSE, 0);
    p->PumpMessages();
    EXPECT_TRUE(baseQuitRequested());
    EXPECT_TRUE(pending(WM_QUIT));
    // The close destroyed the window, and its context with it: the rest of
    // the frame has nothing to draw into or swap.
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    p->Present();
    EXPECT_TRUE(p->CloseWindow(false));
}

TEST_F(PumpTest, CloseWindowPostsQuitOnlyWhenAsked) {
    EXPECT_TRUE(p->CloseWindow(false));
    EXPECT_FALSE(pending(WM_QUIT));
    EXPECT_TRUE(p->CloseWindow(true));
    EXPECT_TRUE(pending(WM_QUIT));
    p->PumpMessages();
    EXPECT_TRUE(baseQuitRequested());
}

TEST(Win32ProcAddress, RefusesTheValuesDriversReturnForMissingNames) {
    const struct {
        intptr_t value;
        bool usable;
    } cases[] = {{0, false},  {1, false}, {2, false}, {3, false},
                 {-1, false}, {4, true},  {-2, true}, {0x7FF612340000, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(win32ProcAddressUsable(reinterpret_cast<const void*>(c.value)), c.usable)
            << c.value;
    }
}

TEST_F(Win32PlatformTest, MissingGlFunctionsAreNull) {
    open(320, 240);
    ASSERT_TRUE(opened) << log.Text();
    EXPECT_EQ(win32GlProcAddress("glNoSuchFunctionAnywhere"), nullptr);
    EXPECT_NE(win32GlProcAddress("glActiveTextureARB"), nullptr);
}

}  // namespace
