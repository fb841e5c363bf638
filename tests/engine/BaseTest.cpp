// Base start-up and shutdown over a fake platform and a recording renderer:
// window settings, order of calls, log lines and the quit flag.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/Base.h"
#include "engine/Config.h"
#include "engine/WindowSettings.h"
#include "tests/support/FakeBase.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/TempDir.h"

namespace {

using Strings = std::vector<std::string>;

// A successful start-up logs these four messages in this order; when the window fails to open only
// the first three appear, so the last entry belongs to the steps after the window is open.
const Strings STARTUP_LOG = {"Initializing the base\n", ".\n", ".\n", ".\n.\n"};

// Start-up leaves the platform, renderer, width, height and quit flag in state that lives between
// calls, so every test here runs against a freshly reset base.
class BaseTest : public testing::Test {
protected:
    // Resetting before as well as after means each test starts from an empty base whatever ran
    // before it.
    void SetUp() override { baseResetForTests(); }
    void TearDown() override { baseResetForTests(); }

    // Installs fresh fakes recording into `calls`; returns the platform.
    FakePlatform* InstallFakes() {
        // The fakes are created with new and handed to installFakes; the shutdown tests expect
        // "~Platform" and "~Renderer" in the call log, so from here on the base owns and deletes
        // them.
        auto* p = new FakePlatform(&calls);
        installFakes(p, new RecordingRenderer(&calls));
        return p;
    }
    // The file goes into this test's temporary directory, so the settings come only from the text
    // given; without a call no configuration is read.
    void ReadConfigText(const std::string& text) {
        readConfig(dir.Write("divizev.ini", text).c_str());
    }

    // Both fakes append to this one log, so Ops() gives the interleaved order of platform and
    // renderer calls, and each entry's ints holds that call's integer arguments.
    CallLog calls;
    TempDir dir;
};

// w, h and fullscreen are the arguments to baseStartup; openW, openH and openFullscreen are what
// OpenWindow must receive, and Init receives the same width and height.
struct StartupCase {
    const char* name;
    const char* config;  // null: no configuration file read
    int32_t w, h;
    bool fullscreen;
    int64_t openW, openH, openFullscreen;
    int64_t keepAspect = 1;  // what the renderer is told before Init
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const StartupCase& c, std::ostream* os) {
    *os << c.name;
}

class BaseStartupSettings : public BaseTest, public testing::WithParamInterface<StartupCase> {};

TEST_P(BaseStartupSettings, OpenTheWindowThenInitTheRenderer) {
    const StartupCase& c = GetParam();
    if (c.config != nullptr) ReadConfigText(c.config);
    InstallFakes();
    LogCapture log;

    baseStartup(c.w, c.h, c.fullscreen);

    EXPECT_EQ(log.Messages(), STARTUP_LOG);
    // ASSERT stops the test here, because the lines after it index calls[0] to calls[2].
    ASSERT_EQ(calls.Ops(), (Strings{"OpenWindow", "SetKeepAspect", "Init"}));
    EXPECT_EQ(calls.calls[0].ints, (std::vector<int64_t>{c.openW, c.openH, c.openFullscreen}));
    EXPECT_EQ(calls.calls[1].ints, std::vector<int64_t>{c.keepAspect});
    EXPECT_EQ(calls.calls[2].ints, (std::vector<int64_t>{c.openW, c.openH}));
    EXPECT_EQ(width, c.openW);
    EXPECT_EQ(height, c.openH);
    EXPECT_FALSE(baseQuitRequested());
    EXPECT_NE(basePlatform(), nullptr);
    EXPECT_NE(baseRenderer(), nullptr);
}

// Worked cases: Fullscreen 256 gives 0 but 257 gives 1, so only its low 8 bits count, while
// KeepAspect 256 is on, so any nonzero value counts; a width of 1024 with height 0 is ignored and
// the configured 800x700 is used, but 1024x768 replaces the configured width 640; a fullscreen
// argument of true wins over Fullscreen 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, BaseStartupSettings,
    testing::Values(
        StartupCase{"NoConfigFile", nullptr, 0, 0, false, 800, 600, 0},
        StartupCase{"WidthOnly", "Width 1024\n", 0, 0, false, 1024, 600, 0},
        StartupCase{"FullAndSize", "Width 1280\nHeight 720\nFullscreen 1\n", 0, 0, false, 1280, 720,
                    1},
        StartupCase{"FullscreenZero", "Fullscreen 0\n", 0, 0, false, 800, 600, 0},
        StartupCase{"FullscreenLow8Bits", "Fullscreen 256\n", 0, 0, false, 800, 600, 0},
        StartupCase{"FullscreenLow8BitsSet", "Fullscreen 257\n", 0, 0, false, 800, 600, 1},
        StartupCase{"WidthMinusOneIsAbsent", "Width -1\n", 0, 0, false, 800, 600, 0},
        StartupCase{"WidthUnparsedIsAbsent", "Width wide\n", 0, 0, false, 800, 600, 0},
        StartupCase{"OneArgumentZeroKeepsConfig", "Height 700\n", 1024, 0, false, 800, 700, 0},
        StartupCase{"BothArgumentsReplace", "Width 640\n", 1024, 768, false, 1024, 768, 0},
        StartupCase{"FullscreenArgumentOrConfig", "Fullscreen 0\n", 0, 0, true, 800, 600, 1},
        StartupCase{"KeepAspectOff", "KeepAspect 0\n", 0, 0, false, 800, 600, 0, 0},
        StartupCase{"KeepAspectAnyOtherValueIsOn", "KeepAspect 256\n", 0, 0, false, 800, 600, 0, 1},
        StartupCase{"KeepAspectUnparsedIsAbsent", "KeepAspect no\n", 0, 0, false, 800, 600, 0, 1}),
    [](const testing::TestParamInfo<StartupCase>& info) { return std::string(info.param.name); });

// With no table loaded, the passed defaults come back untouched; once a table exists, each present
// key overrides its default and -1 counts as absent.
TEST_F(BaseTest, WindowSettingsAreTheConfiguredKeysOverTheDefaults) {
    WindowSettings defaults;
    defaults.width = 320;
    defaults.keepAspect = false;
    const WindowSettings none = readWindowSettings(defaults);
    EXPECT_EQ(none.width, 320) << "no table: the defaults stand";
    EXPECT_EQ(none.height, DEFAULT_WINDOW_HEIGHT);
    EXPECT_FALSE(none.keepAspect);

    ReadConfigText("Width 1280\nHeight -1\nFullscreen 257\nKeepAspect 2\n");
    const WindowSettings read = readWindowSettings();
    EXPECT_EQ(read.width, 1280);
    EXPECT_EQ(read.height, DEFAULT_WINDOW_HEIGHT) << "-1 reads as absent";
    EXPECT_TRUE(read.fullscreen);
    EXPECT_TRUE(read.keepAspect);
}

// A refused window stops start-up after the second dot, so SetKeepAspect and Init are never called
// and quit is raised.
TEST_F(BaseTest, FailedWindowRaisesQuitAndSkipsInit) {
    InstallFakes()->openWindowResult = false;
    LogCapture log;
    baseStartup(0, 0, false);
    EXPECT_EQ(log.Messages(), (Strings{"Initializing the base\n", ".\n", ".\n"}));
    EXPECT_EQ(calls.Ops(), Strings{"OpenWindow"});
    EXPECT_TRUE(baseQuitRequested());

    // Shutdown runs its four steps all the same and logs nothing.
    baseShutdown(false);
    EXPECT_EQ(calls.Ops(),
              (Strings{"OpenWindow", "Shutdown", "CloseWindow", "~Platform", "~Renderer"}));
    EXPECT_EQ(calls.Find("CloseWindow")->ints, std::vector<int64_t>{0});
    // The count staying at three shows that shutdown added no log line.
    EXPECT_EQ(log.Messages().size(), 3u);
    EXPECT_EQ(basePlatform(), nullptr);
    EXPECT_EQ(baseRenderer(), nullptr);
}

// Clearing the log drops the start-up calls, so only shutdown's order is compared; the true
// argument reaches CloseWindow as 1.
TEST_F(BaseTest, ShutdownPassesPostQuitAndDestroysPlatformFirst) {
    InstallFakes();
    baseStartup(0, 0, false);
    calls.Clear();
    baseShutdown(true);
    EXPECT_EQ(calls.Ops(), (Strings{"Shutdown", "CloseWindow", "~Platform", "~Renderer"}));
    EXPECT_EQ(calls.Find("CloseWindow")->ints, std::vector<int64_t>{1});
}

// The first half installs no factory at all, and the second installs only a platform, with a null
// renderer.
TEST_F(BaseTest, MissingFactoriesLogAnErrorAndRaiseQuit) {
    LogCapture log;
    baseStartup(0, 0, false);  // no factory installed
    EXPECT_EQ(log.Messages(),
              (Strings{"Initializing the base\n", "Error: Can't create the platform \n"}));
    EXPECT_TRUE(baseQuitRequested());
    baseShutdown(false);  // nothing to shut down; must not crash

    // The reset clears the quit flag and any half-built state left by the first attempt before the
    // second start-up.
    baseResetForTests();
    log.Clear();
    installFakes(new FakePlatform(&calls), nullptr);
    baseStartup(0, 0, false);
    EXPECT_EQ(log.Messages(),
              (Strings{"Initializing the base\n", ".\n", "Error: Can't create the renderer \n"}));
    EXPECT_TRUE(baseQuitRequested());
    baseShutdown(false);
    // With no renderer there is no Shutdown or ~Renderer entry, only the platform's close and
    // destruction.
    EXPECT_EQ(calls.Ops(), (Strings{"CloseWindow", "~Platform"}));
}

// One begin/end pair must produce exactly these seven calls in this order across both fakes.
TEST_F(BaseTest, FrameCallsGoToPlatformAndRendererInOrder) {
    InstallFakes();
    baseStartup(0, 0, false);
    calls.Clear();
    baseBeginFrame();
    baseEndFrame();
    EXPECT_EQ(calls.Ops(), (Strings{"PumpMessages", "BeginFrame", "Clear", "Begin2D", "End2D",
                                    "EndFrame", "Present"}));

    EXPECT_FALSE(baseQuitRequested());
    baseRequestQuit();
    EXPECT_TRUE(baseQuitRequested());
    // The request is visible both through baseQuitRequested and the quitFlag global.
    EXPECT_TRUE(quitFlag);
    baseShutdown(false);
}

}  // namespace
