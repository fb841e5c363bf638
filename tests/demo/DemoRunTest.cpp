// The whole run through demoMain over the fake Base: Escape, a close
// request, a window that does not open, and missing assets.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo/Demo.h"
#include "engine/Base.h"
#include "tests/demo/Harness.h"
#include "tests/support/FakeBase.h"

namespace {

const char* const ASSETS[11] = {
    "data/meshes/divizev.bmesh",
    "data/meshes/ball.bmesh",
    "data/meshes/plane.bmesh",
    "data/images/font2.tga",
    "data/images/uv_letters.tga",
    "data/images/uv_boing.tga",
    "data/images/uv_plane.tga",
    "data/images/border.tga",
    "data/images/arrow.tga",
    "data/images/arrow2.tga",
    "data/images/vuz_logo_final_1024.tga",
};

class DemoRun : public ::testing::Test {
protected:
    CallLog log;
    FakePlatform* platform = nullptr;
    LogCapture logCapture;

    void SetUp() override {
        baseResetForTests();
        musicCalls().clear();
        platform = new FakePlatform(&log);
        platform->now = 1000000;
        installFakes(platform, new RecordingRenderer(&log));
    }
    void TearDown() override { baseResetForTests(); }
    // Runs the demo and checks its exit status; the fakes are gone
    // afterwards, their calls stay in `log`.
    void Run(int status = 0, MusicPlayer music = recordMusic) {
        EXPECT_EQ(demoMain(music), status);
        platform = nullptr;
    }
};

TEST_F(DemoRun, EscapeOnTheFirstFrameDrawsItLogsOnceAndShutsDown) {
    platform->SetKey(27, true);
    Run();
    EXPECT_EQ(logCapture.Count("Exit\n.\n.\n"), 1);
    EXPECT_EQ(log.Count("BeginFrame"), 1);
    EXPECT_EQ(log.Count("Present"), 1);
    // The frame, then shutdown in its order, then the music stop.
    const int present = log.IndexOf("Present");
    EXPECT_LT(present, log.IndexOf("IsKeyDown"));
    EXPECT_LT(log.IndexOf("IsKeyDown"), log.IndexOf("Shutdown"));
    EXPECT_LT(log.IndexOf("Shutdown"), log.IndexOf("CloseWindow"));
    EXPECT_EQ(log.Find("CloseWindow")->ints[0], 0) << "no quit message posted";
    EXPECT_LT(log.IndexOf("CloseWindow"), log.IndexOf("~Platform"));
    EXPECT_LT(log.IndexOf("~Platform"), log.IndexOf("~Renderer"));
    ASSERT_EQ(musicCalls().size(), 1u) << "no cue fired: only the stop";
    EXPECT_EQ(musicCalls()[0].path, "");
    EXPECT_EQ(musicCalls()[0].flags, 0u);
    EXPECT_TRUE(baseQuitRequested());
}

TEST_F(DemoRun, CloseRequestEndsTheLoopAfterTheFrameWithoutTheExitLine) {
    int pumps = 0;
    platform->timeStep = 7;  // the clock moves on, past the music cue
    platform->onPump = [&pumps](FakePlatform&) {
        if (++pumps == 50) baseRequestQuit();  // as the pump does on a close request
    };
    Run();
    EXPECT_EQ(log.Count("Present"), 50) << "the frame in progress is finished";
    EXPECT_EQ(logCapture.Count("Exit\n.\n.\n"), 0);
    ASSERT_EQ(musicCalls().size(), 2u) << "start at the cue, stop at shutdown";
    EXPECT_EQ(musicCalls()[0].path, MUSIC_FILE);
    EXPECT_EQ(musicCalls()[1].path, "");
}

TEST_F(DemoRun, WindowThatDoesNotOpenRunsNoFrameAndEndsWithAFailure) {
    platform->openWindowResult = false;
    Run(DEMO_EXIT_NO_WINDOW);
    EXPECT_EQ(log.Count("Init"), 0);
    EXPECT_EQ(log.Count("BeginFrame"), 0);
    EXPECT_EQ(log.Count("SetLight"), 1) << "start-up still builds the scene";
    EXPECT_EQ(log.Count("CloseWindow"), 1);
    EXPECT_EQ(logCapture.Count("Exit\n.\n.\n"), 0);
    ASSERT_EQ(musicCalls().size(), 1u);
    EXPECT_EQ(musicCalls()[0].path, "");
}

TEST_F(DemoRun, PlatformOrRendererThatCannotBeMadeEndsTheRunCleanlyWithAFailure) {
    for (const bool withPlatform : {false, true}) {
        SCOPED_TRACE(withPlatform ? "no renderer" : "no platform");
        baseResetForTests();
        musicCalls().clear();
        log.Clear();
        installFakes(withPlatform ? new FakePlatform(&log) : nullptr,
                     withPlatform ? nullptr : new RecordingRenderer(&log));
        Run(DEMO_EXIT_NO_WINDOW);
        EXPECT_EQ(log.Count("BeginFrame"), 0);
        EXPECT_EQ(log.Count("SetLight"), 0);
        ASSERT_EQ(musicCalls().size(), 1u) << "the music is still stopped";
        EXPECT_EQ(musicCalls()[0].path, "");
    }
}

// The player says nothing when it cannot play; the demo names the file once
// and runs on in silence.
TEST_F(DemoRun, MusicThatCannotStartIsLoggedOnceAndTheRunGoesOn) {
    static int starts = 0;
    starts = 0;
    const MusicPlayer failing = [](const void* source, int32_t, uint32_t) {
        if (source != nullptr) ++starts;
        return 0;
    };
    platform->timeStep = 7;
    platform->onPump = [](FakePlatform& p) {
        if (p.now > 1000000 + 3000) baseRequestQuit();
    };
    Run(0, failing);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(
        logCapture.Count("Error: Can't start the music from " + std::string(MUSIC_FILE) + " \n"),
        1);
    EXPECT_GT(log.Count("Present"), 60) << "frames go on for two seconds after the music cue";
}

// The clock log, on only when asked for: one line at the first frame of each
// second of show time, whatever the frame length, and none at all by default.
TEST_F(DemoRun, ClockLogOnlyWhenAskedForOncePerSecondOfShowTime) {
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "DIVIZEV_LOG_CLOCK set" : "not set");
        baseResetForTests();
        log.Clear();
        logCapture.Clear();
        platform = new FakePlatform(&log);
        platform->now = 1000000;
        platform->timeStep = 7;
        platform->onPump = [](FakePlatform& p) {
            if (p.now > 1000000 + 3500) baseRequestQuit();
        };
        installFakes(platform, new RecordingRenderer(&log));
        if (asked) setenv("DIVIZEV_LOG_CLOCK", "1", 1);
        Run();
        unsetenv("DIVIZEV_LOG_CLOCK");
        std::vector<std::string> lines;
        for (const std::string& message : logCapture.Messages()) {
            if (message.rfind("Clock:", 0) == 0) lines.push_back(message);
        }
        if (!asked) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        // Frames a few ms apart: one line at the first frame at or past each
        // whole second. No sound device here, so nothing heard.
        ASSERT_EQ(lines.size(), 4u);
        for (size_t second = 0; second < lines.size(); ++second) {
            int show = -1;
            unsigned heard = 1;
            ASSERT_EQ(
                std::sscanf(lines[second].c_str(),
                            "Clock: show %d ms, music heard %u frames at 48 kHz", &show, &heard),
                2)
                << lines[second];
            EXPECT_GE(show, static_cast<int>(1000 * second));
            EXPECT_LT(show, static_cast<int>(1000 * second) + 30);
            EXPECT_EQ(heard, 0u);
        }
    }
}

TEST_F(DemoRun, StartsUpInOrderAndRunsOnWithoutItsFiles) {
    platform->timeStep = 3;
    platform->onPump = [](FakePlatform& p) {
        if (p.now > 1000000 + 20000) baseRequestQuit();
    };
    Run();
    const std::string text = logCapture.Text();
    // No divizev.ini here: the defaults stand, the window is 800 x 600.
    EXPECT_NE(text.find("Error: Can't open log file divizev.ini \n"), std::string::npos);
    const Call* open = log.Find("OpenWindow");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->ints, (std::vector<int64_t>{800, 600, 0}));
    // Each asset is announced and its failure logged, in order, before any frame.
    size_t at = text.find("Initializing the base\n");
    ASSERT_NE(at, std::string::npos);
    for (const char* path : ASSETS) {
        const std::string kind =
            std::string(path).find(".bmesh") != std::string::npos ? "mesh" : "image";
        const size_t loading = text.find("Loading " + kind + " " + path + " \n", at);
        ASSERT_NE(loading, std::string::npos) << path;
        const size_t failed =
            text.find(std::string("Error: Cannot load ") + path + "! \n", loading);
        ASSERT_NE(failed, std::string::npos) << path;
        at = failed;
    }
    EXPECT_LT(log.IndexOf("SetLight"), log.IndexOf("BeginFrame"));
    // The run went through the rise: ball and plane were drawn (empty meshes).
    EXPECT_GT(log.Count("DrawMesh"), log.Count("BeginFrame"));
    EXPECT_EQ(musicCalls().size(), 2u);
}

}  // namespace
