// A greeting of one's own through the divizev program: `--greetings FILE`
// on good and bad files, a capture refusing a bad greeting, and the frame
// at page 1 of a capture that found greetings.txt beside divizev.ini, pixel
// for pixel the frame the demo draws with that greeting (and not the
// default show's). Runs in the folder that holds the built data/.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/Demo.h"
#include "demo/greeting/GreetingText.h"
#include "engine/Base.h"
#include "engine/resources/Image.h"
#include "platform/ScriptedClockPlatform.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/Renderer.h"
#include "render/SkipInvisible.h"
#include "render/gl/GLRenderer.h"
#include "tests/demo/capture/ProgramRun.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const char* const OWN_GREETING =
    "# for mira\r\n"
    "[header]\r\n"
    "mira gets\r\n"
    "a birthday\r\n"
    "from..\r\n"
    "\r\n"
    "[page tom]\r\n"
    "happy birthday, mira! may your year be as\r\n"
    "bright as this tiny screen, and twice as loud.\r\n"
    "\r\n"
    "  -- with love from all of us\r\n"
    "[page ann]\r\n"
    "see you at the party!\r\n";

// ---- Checking a file ---------------------------------------------------------------

TEST(GreetingCheck, SaysAGoodFileIsGoodAndListsEveryProblemOfABadOne) {
    TempDir dir;
    const std::string good = dir.Write("good.txt", OWN_GREETING);
    const Result ok =
        shell(quoted(DIVIZEV_PROGRAM) + " --greetings " + quoted(good) + " 2>/dev/null");
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.output, good +
                             ": a good greeting: 3 header rows, 2 pages, 5 lines; one cycle of "
                             "its pages takes 43 s\n");

    const std::string bad =
        dir.Write("bad.txt", "[header]\nfor zo\xC3\xAB\n[page a]\n" + std::string(60, 'x') +
                                 "\n[page b]\n[footer]\n");
    const Result r = divizev({"--greetings", bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output,
              bad +
                  ":2:7: \xC3\xAB (U+00EB, e with diaeresis) has no glyph in the show's font; "
                  "write e instead\n" +
                  bad +
                  ":4:54: this line is 60 characters long and runs past the right edge of "
                  "the text area, which holds 53 characters; the characters from here on "
                  "do not fit\n" +
                  bad +
                  ":6:1: unknown section [footer]: a greeting has a [header] and pages, "
                  "each [page TAG] (a line of text that starts with [ is written \\[)\n");

    const Result missing = divizev({"--greetings", dir.File("missing.txt")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("missing.txt: the file cannot be opened"), std::string::npos)
        << missing.output;
}

TEST(GreetingCapture, ABadGreetingStopsTheCaptureBeforeEncoding) {
    TempDir dir;
    const std::string bad = dir.Write("bad.txt", "[header]\nx\n");
    const Result r = divizev(
        {"--capture", dir.File("x.mkv"), "--size", "64x48", "--seconds", "1", "--greetings", bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(bad + ": there is no page"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("has the problems listed above; nothing written"), std::string::npos)
        << r.output;
    EXPECT_EQ(filesIn(dir.Path()), std::vector<std::string>{"bad.txt"});
}

// ---- The frame at page 1 -----------------------------------------------------------

constexpr int W = 160, H = 120, FPS = 10;

uint64_t frameTime(uint64_t k) {
    return k * 1000 / FPS;
}

// The first frame in which page 1 is fully faded in (mid-page), found by
// running the timeline without drawing, as the capture plans.
uint64_t midPageOneFrame() {
    ScriptedClockPlatform clock(nullptr, 0);
    Demo demo;
    demo.platform = &clock;
    demo.playMusic = [](const void*, int32_t, uint32_t) { return 1; };
    demoResetScene(demo);
    for (uint64_t k = 0; k < 200000 / FPS; ++k) {
        clock.now = frameTime(k);
        demoAdvance(demo);
        if (demo.state == SCENE_GREETINGS && demo.t - demo.pagesStart >= PAGE_MS / 2) return k;
    }
    return 0;
}

class LastFramePlatform final : public ScriptedClockPlatform {
public:
    LastFramePlatform(Platform* real, uint64_t last)
        : ScriptedClockPlatform(real, 0), last_(last) {}
    std::string frame;  // frame `last` as ReadPixels gives it: bottom row first
    uint64_t drawn = 0;

private:
    void OnPresent() override {
        if (drawn++ != last_) return;
        const Image* shot = baseRenderer()->ReadPixels(0, 0, 0, 0);
        frame.assign(reinterpret_cast<const char*>(shot->pixels),
                     size_t(shot->width) * size_t(shot->height) * 3);
    }
    uint64_t last_;
};

// Frame `last` of the demo as the renderer draws it, showing `greeting`.
std::string drawFrame(uint64_t last, const Greeting& greeting) {
    static LastFramePlatform* platform = nullptr;
    static uint64_t wanted = 0;
    wanted = last;
    baseResetForTests();
    baseSetFactories(
        []() -> Platform* {
            setenv("SDL_VIDEODRIVER", "offscreen", 1);  // as the capture draws
            return platform = new LastFramePlatform(createSdlPlatform(), wanted);
        },
        []() { return createSkipInvisibleRenderer(createGlRenderer()); });
    baseStartup(W, H, false);
    std::string frame;
    Demo demo;
    demo.greeting = greeting;
    if (!baseQuitRequested() && demoSetup(demo, [](const void*, int32_t, uint32_t) { return 0; })) {
        for (uint64_t k = 0; k <= last; ++k) {
            platform->now = frameTime(k);
            demoFrame(demo);
        }
        frame = platform->frame;
    }
    baseShutdown(false);
    baseResetForTests();
    // Top row first, as a decoded video frame.
    std::string flipped(frame.size(), '\0');
    const size_t row = size_t(W) * 3;
    for (size_t y = 0; y < size_t(H) && !frame.empty(); ++y)
        flipped.replace((H - 1 - y) * row, row, frame, y * row, row);
    return flipped;
}

TEST(GreetingCapture, FrameAtPageOneIsTheGreetingsAndTheCapturesPixelForPixel) {
    const uint64_t last = midPageOneFrame();
    ASSERT_GT(last, 0u);

    // The program finds greetings.txt where it finds divizev.ini.
    TempDir dir;
    const std::string here = fs::current_path().string();
    fs::create_directory_symlink(here + "/data", dir.File("data"));
    fs::copy_file(here + "/divizev.ini", dir.File("divizev.ini"));
    dir.Write("greetings.txt", OWN_GREETING);
    const std::string video = dir.File("own.mkv");
    const Result r = shell("cd " + quoted(dir.Path()) + " && " + quoted(DIVIZEV_PROGRAM) +
                           " --capture " + quoted(video) + " --size " + std::to_string(W) + "x" +
                           std::to_string(H) + " --fps " + std::to_string(FPS) + " --seconds " +
                           std::to_string(double(last + 1) / FPS) + " 2>&1");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("the greeting from greetings.txt, 2 pages"), std::string::npos)
        << r.output;
    const std::string pictures = decodeVideo(video);
    const size_t frameBytes = size_t(W) * H * 3;
    ASSERT_EQ(pictures.size(), frameBytes * (last + 1));
    const std::string captured = pictures.substr(frameBytes * last);

    const std::string shown = drawFrame(last, builtInGreeting());
    ASSERT_EQ(shown.size(), frameBytes) << "no off-screen window here";
    Greeting own;
    std::vector<GreetingProblem> problems;
    ASSERT_TRUE(readGreeting(OWN_GREETING, own, problems));
    const std::string ownShown = drawFrame(last, own);

    EXPECT_TRUE(ownShown == captured) << "the capture's page 1 differs from the demo's";
    size_t differing = 0;
    for (size_t i = 0; i < frameBytes; ++i) differing += ownShown[i] != shown[i];
    EXPECT_GT(differing, frameBytes / 200) << "page 1 looks like the default show's";
}

}  // namespace
