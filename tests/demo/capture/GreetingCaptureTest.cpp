// A greeting of one's own through the divizev program: `--greetings FILE`
// on good and bad files, a capture refusing a bad greeting, and the frame
// at page 1 of a capture that found greetings.txt beside divizev.ini, pixel
// for pixel the frame the demo draws with that greeting (and not the
// default show's). Runs in the folder that holds the built data/.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "tests/support/BuildPaths.h"
#include "tests/support/TempDir.h"
#include "tools/writers/XmWriter.h"
#include "xmplayer/Offline.h"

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
        shell(quoted(buildpaths::program()) + " --greetings " + quoted(good) + " 2>/dev/null");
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
                  ":6:1: unknown section [footer]: a greeting has a [header], pages, "
                  "each [page TAG], and may have a [picture] and [music] (a line of text that "
                  "starts with [ is written \\[)\n");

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
    const Result r = shell("cd " + quoted(dir.Path()) + " && " + quoted(buildpaths::program()) +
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

// ---- Music of one's own ------------------------------------------------------------

// A small module of the greeting's own: a looped square wave on two
// channels whose loudness steps row by row over a 16-row pattern (1.92 s),
// so the track has an envelope of its own and loops within a few seconds.
std::vector<uint8_t> ownModule() {
    xmw::Module m;
    m.title = "for mira";
    m.channels = 2;
    m.order = {0};
    xmw::Sample square;
    square.name = "square";
    for (int i = 0; i < 64; ++i) square.data.push_back(i < 32 ? 90 : -90);
    square.loop = xmw::LOOP_FORWARD;
    square.loopLength = 64;
    xmw::Instrument instrument;
    instrument.name = "square";
    instrument.samples.push_back(square);
    m.instruments.push_back(instrument);
    xmw::Pattern pattern;
    pattern.rows = 16;
    for (int row = 0; row < 16; row += 2) {
        xmw::Cell& cell = pattern.cell(row, row % 4 == 0 ? 0 : 1, m.channels);
        cell.note = static_cast<uint8_t>(49 + row);  // from C-4 up
        cell.instrument = 1;
        cell.volume = static_cast<uint8_t>(0x10 + 8 + row * 3);  // set volume, rising
    }
    pattern.cell(15, 1, m.channels).note = 97;  // key-off: a quiet end before the loop
    m.patterns.push_back(pattern);
    return xmw::writeXm(m);
}

// Mean absolute level of each 50 ms of a stereo track.
std::vector<double> loudness(const std::vector<int16_t>& samples, size_t from) {
    constexpr size_t STEP = 48000 / 20 * 2;
    std::vector<double> levels;
    for (size_t at = from; at + STEP <= samples.size(); at += STEP) {
        double sum = 0;
        for (size_t i = at; i < at + STEP; ++i) sum += std::abs(int(samples[i]));
        levels.push_back(sum / STEP);
    }
    return levels;
}

TEST(GreetingMusic, ACaptureCarriesTheGreetingsOwnModuleFromTheCueOn) {
    TempDir dir;
    const std::vector<uint8_t> module = ownModule();
    dir.Write("for mira.xm", std::string(module.begin(), module.end()));
    const std::string greeting =
        dir.Write("greeting.txt", std::string(OWN_GREETING) + "[music]\nfor mira.xm\n");
    constexpr int SECONDS = 4, RATE = 10;
    const std::string video = dir.File("own.mkv");
    const Result r = divizev({"--capture", video, "--size", "64x48", "--fps", std::to_string(RATE),
                              "--seconds", std::to_string(SECONDS), "--greetings", greeting});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("the music from for mira.xm"), std::string::npos) << r.output;

    // Silence until the frame past the cue, then the module as the replayer
    // renders it under the trackers' rules, looping, sample for sample.
    const std::vector<int16_t> sound = decodeAudio(video);
    ASSERT_EQ(sound.size(), size_t(SECONDS) * 48000 * 2);
    int musicFrame = 0;
    while (musicFrame * 1000 / RATE <= MUSIC_CUE_MS) ++musicFrame;
    const size_t silent = size_t(musicFrame) * 48000 / RATE * 2;
    for (size_t i = 0; i < silent; ++i) ASSERT_EQ(sound[i], 0) << "sample " << i / 2;
    xm::OfflinePlayer player;
    ASSERT_TRUE(player.LoadMemory(module.data(), module.size(), 0, xm::Profile::Tracker));
    std::vector<int16_t> music(sound.size() - silent);
    ASSERT_EQ(player.Render(music.data(), uint32_t(music.size() / 2)), music.size() / 2);
    std::vector<int16_t> rendered(silent, 0);
    rendered.insert(rendered.end(), music.begin(), music.end());

    // Its loudness, 50 ms by 50 ms, is the render's, and it rises and falls
    // as the module does (not a constant tone, not the show's music).
    const std::vector<double> heard = loudness(sound, silent), want = loudness(rendered, silent);
    ASSERT_EQ(heard.size(), want.size());
    for (size_t k = 0; k < heard.size(); ++k)
        EXPECT_NEAR(heard[k], want[k], 1.0 + want[k] * 0.01) << "at " << k * 50 << " ms";
    const auto [quiet, loud] = std::minmax_element(want.begin(), want.end());
    EXPECT_GT(*loud, 2 * *quiet + 100) << "the fixture's loudness hardly changes";
    EXPECT_TRUE(sound == rendered) << "the track is not the greeting's module as rendered";

    xm::OfflinePlayer show;
    ASSERT_TRUE(show.LoadFile(MUSIC_FILE));
    std::vector<int16_t> own(music.size());
    show.Render(own.data(), uint32_t(own.size() / 2));
    EXPECT_NE(music, own);
}

TEST(GreetingMusic, AModuleThePlayerRefusesIsNamedWithItsReason) {
    TempDir dir;
    // An XM header cut off inside its fields: the loader says why.
    const std::vector<uint8_t> whole = ownModule();
    const std::string cut(whole.begin(), whole.begin() + 70);
    dir.Write("tune.xm", cut);
    xm::OfflinePlayer loader;
    ASSERT_FALSE(loader.LoadMemory(cut.data(), cut.size(), 0, xm::Profile::Tracker));
    const std::string reason = loader.LoadError();
    ASSERT_FALSE(reason.empty());

    struct Case {
        std::string music, says;
    };
    for (const Case& c :
         {Case{"tune.xm", "tune.xm is an XM module this player cannot play: " + reason},
          Case{"gone.xm", "gone.xm cannot be opened: No such file or directory"},
          Case{".", ". is a directory"}}) {
        const std::string greeting =
            dir.Write("greeting.txt", "[header]\nx\n[page a]\ny\n[music]\n  " + c.music + "\n");
        const std::string line = greeting + ":6:3: " + c.says + "\n";
        const Result check = divizev({"--greetings", greeting});
        EXPECT_EQ(check.status, 1);
        EXPECT_EQ(check.output, line);

        const Result capture = divizev({"--capture", dir.File("x.mkv"), "--size", "64x48",
                                        "--seconds", "1", "--greetings", greeting});
        EXPECT_EQ(capture.status, 1);
        EXPECT_NE(capture.output.find(line), std::string::npos) << capture.output;
        EXPECT_FALSE(fs::exists(dir.File("x.mkv")));
    }
}

}  // namespace
