// Video capture: the plan of the show, the arguments, and real captures by
// the divizev program read back with ffprobe and ffmpeg: the lossless .mkv
// against frames drawn here and the module rendered offline, the .mp4's
// streams, failures that must leave no file, and Ctrl+C. Runs in the folder
// that holds the built data/.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "demo/Demo.h"
#include "demo/capture/CaptureArgs.h"
#include "demo/capture/ShowPlan.h"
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
#include "xmplayer/Offline.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// ---- Frames drawn here -------------------------------------------------------

constexpr int W = 160, H = 120, FPS = 30, SECONDS = 2;
constexpr int FRAMES = FPS * SECONDS;

// The demo's frame k is drawn at exactly k x 1000 / fps ms, cut to whole ms.
uint64_t frameTime(int k) {
    return uint64_t(k) * 1000 / FPS;
}

class ReadingPlatform final : public ScriptedClockPlatform {
public:
    explicit ReadingPlatform(Platform* real) : ScriptedClockPlatform(real, 0) {}
    std::vector<std::string> frames;  // as ReadPixels gives them: bottom row first

private:
    void OnPresent() override {
        const Image* shot = baseRenderer()->ReadPixels(0, 0, 0, 0);
        frames.emplace_back(reinterpret_cast<const char*>(shot->pixels),
                            size_t(shot->width) * size_t(shot->height) * 3);
    }
};
ReadingPlatform* reading = nullptr;

Platform* makeReadingPlatform() {
    // The same off-screen drawing as the capture.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return reading = new ReadingPlatform(createSdlPlatform());
}
Renderer* makeRenderer() {
    return createSkipInvisibleRenderer(createGlRenderer());
}
int noMusic(const void*, int32_t, uint32_t) {
    return 0;
}

// The first FRAMES frames of the demo as the renderer draws them.
std::vector<std::string> drawFrames() {
    baseResetForTests();
    baseSetFactories(makeReadingPlatform, makeRenderer);
    baseStartup(W, H, false);
    std::vector<std::string> frames;
    Demo demo;
    if (!baseQuitRequested() && demoSetup(demo, noMusic)) {
        for (int k = 0; k < FRAMES; ++k) {
            reading->now = frameTime(k);
            demoFrame(demo);
        }
        frames = reading->frames;
    }
    baseShutdown(false);
    baseResetForTests();
    return frames;
}

std::string flipRows(const std::string& frame) {
    std::string out(frame.size(), '\0');
    const size_t row = size_t(W) * 3;
    for (size_t y = 0; y < size_t(H); ++y) out.replace((H - 1 - y) * row, row, frame, y * row, row);
    return out;
}

// ---- The plan ----------------------------------------------------------------

TEST(CapturePlan, MusicStartsInTheFirstFramePastTheCue) {
    // The cue fires in the first frame whose time is past 1000 ms, never at
    // a frame that lands on it exactly.
    const struct {
        int32_t fps;
        int64_t musicFrame;
    } cases[] = {{60, 61}, {30, 31}, {25, 26}, {24, 25}, {7, 8}, {1, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fps);
        const ShowPlan plan = planShow(c.fps, 5.0);
        EXPECT_EQ(plan.frames, uint64_t(5 * c.fps));
        EXPECT_EQ(plan.musicFrame, c.musicFrame);
    }
    EXPECT_EQ(planShow(60, 1.0).musicFrame, -1) << "the cue comes after the last frame";
    EXPECT_EQ(planShow(60, 2.5).frames, 150u);
}

TEST(CapturePlan, WholeShowIsTheFlightsTheCrossFadeAndOneCycleOfPages) {
    const ShowPlan at60 = planShow(60, 0.0);
    const double seconds60 = double(at60.frames) / 60.0;
    // The rise ends about 27 s in and the cross-fade takes 102 frames; then
    // one 183 s cycle of pages.
    EXPECT_GT(seconds60, 27.0 + 102.0 / 60.0 + 183.0 - 0.1);
    EXPECT_LT(seconds60, 27.0 + 102.0 / 60.0 + 183.0 + 0.2);
    // The cross-fade steps per frame, so at half the frame rate it lasts
    // twice as long, and so does the show.
    const double seconds30 = double(planShow(30, 0.0).frames) / 30.0;
    EXPECT_NEAR(seconds30 - seconds60, 102.0 / 60.0, 0.05);
}

TEST(CaptureArgs, AcceptedForms) {
    const struct {
        std::vector<std::string> args;
        VideoFormat format;
        int32_t width, height, fps;
        double seconds;
    } cases[] = {
        {{"--capture", "a.mp4"}, VideoFormat::MP4, 0, 0, 60, 0.0},
        {{"--capture", "b.MKV", "--size", "640X480"}, VideoFormat::MKV, 640, 480, 60, 0.0},
        {{"--fps", "25", "--seconds", "1.5", "--capture", "c.mkv"},
         VideoFormat::MKV,
         0,
         0,
         25,
         1.5},
        {{"--capture", "d.mp4", "--size", "16384x2"}, VideoFormat::MP4, 16384, 2, 60, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        CaptureOptions options;
        std::string error;
        ASSERT_TRUE(parseCaptureArgs(c.args, options, error)) << error;
        EXPECT_EQ(options.format, c.format);
        EXPECT_EQ(options.width, c.width);
        EXPECT_EQ(options.height, c.height);
        EXPECT_EQ(options.fps, c.fps);
        EXPECT_EQ(options.seconds, c.seconds);
    }
}

// ---- Captures ----------------------------------------------------------------

TEST(CaptureMkv, TwoCapturesAreIdenticalAndHoldExactlyWhatWasDrawnAndPlayed) {
    TempDir dir;
    const std::string first = dir.File("first.mkv"), second = dir.File("second.mkv");
    const std::vector<std::string> common = {
        "--size",    std::to_string(W) + "x" + std::to_string(H),
        "--fps",     std::to_string(FPS),
        "--seconds", std::to_string(SECONDS)};
    for (const std::string& out : {first, second}) {
        std::vector<std::string> args = {"--capture", out};
        args.insert(args.end(), common.begin(), common.end());
        const Result r = divizev(args);
        ASSERT_EQ(r.status, 0) << r.output;
    }
    EXPECT_EQ(filesIn(dir.Path()).size(), 2u) << "temporary files left behind";

    // One video and one audio stream, of the asked size, rate and length.
    const auto streams = probe(first);
    ASSERT_EQ(streams.size(), 2u);
    const auto& video = streams[0].at("codec_type") == "video" ? streams[0] : streams[1];
    const auto& audio = streams[0].at("codec_type") == "video" ? streams[1] : streams[0];
    EXPECT_EQ(video.at("codec_type"), "video");
    EXPECT_EQ(video.at("codec_name"), "ffv1");
    const std::string pixels = video.at("pix_fmt");
    EXPECT_TRUE(pixels.rfind("bgr", 0) == 0 || pixels.rfind("gbr", 0) == 0 ||
                pixels.rfind("rgb", 0) == 0)
        << pixels << " is not RGB";
    EXPECT_EQ(video.at("width"), std::to_string(W));
    EXPECT_EQ(video.at("height"), std::to_string(H));
    EXPECT_EQ(video.at("r_frame_rate"), std::to_string(FPS) + "/1");
    EXPECT_EQ(video.at("nb_read_frames"), std::to_string(FRAMES));
    EXPECT_EQ(audio.at("codec_type"), "audio");
    EXPECT_EQ(audio.at("codec_name"), "flac");
    EXPECT_EQ(audio.at("sample_rate"), "48000");
    EXPECT_EQ(audio.at("channels"), "2");

    // Frame for frame the same twice, and the same as drawn here.
    const std::string pictures = decodeVideo(first);
    const size_t frameBytes = size_t(W) * H * 3;
    ASSERT_EQ(pictures.size(), frameBytes * FRAMES);
    EXPECT_TRUE(pictures == decodeVideo(second)) << "two captures differ";
    const std::vector<std::string> drawn = drawFrames();
    ASSERT_EQ(drawn.size(), size_t(FRAMES)) << "no off-screen window here";
    for (int k = 0; k < FRAMES; ++k) {
        EXPECT_TRUE(pictures.compare(k * frameBytes, frameBytes, flipRows(drawn[k])) == 0)
            << "frame " << k << " differs from what the renderer drew at " << frameTime(k) << " ms";
    }
    EXPECT_NE(drawn.front(), drawn.back()) << "the frames do not move";

    // Silence until the frame that starts the music, then the module as the
    // replayer renders it, sample for sample, to the end of the last frame.
    const std::vector<int16_t> sound = decodeAudio(first);
    ASSERT_EQ(sound.size(), size_t(SECONDS) * 48000 * 2);
    EXPECT_TRUE(sound == decodeAudio(second));
    int musicFrame = 0;
    while (frameTime(musicFrame) <= 1000) ++musicFrame;
    const size_t silent = size_t(musicFrame) * 48000 / FPS * 2;
    for (size_t i = 0; i < silent; ++i) ASSERT_EQ(sound[i], 0) << "sample " << i / 2;
    xm::OfflinePlayer player;
    ASSERT_TRUE(player.LoadFile(MUSIC_FILE));
    std::vector<int16_t> music(sound.size() - silent);
    ASSERT_EQ(player.Render(music.data(), uint32_t(music.size() / 2)), music.size() / 2);
    size_t firstDifference = music.size();
    for (size_t i = 0; i < music.size() && firstDifference == music.size(); ++i)
        if (sound[silent + i] != music[i]) firstDifference = i;
    EXPECT_EQ(firstDifference, music.size())
        << "the music differs from its sample " << firstDifference / 2;
    EXPECT_NE(music, std::vector<int16_t>(music.size(), 0)) << "the music is silent";
}

TEST(CaptureMp4, FfprobeReadsH264AndAacOfTheAskedSizeAndLength) {
    TempDir dir;
    const std::string out = dir.File("demo.mp4");
    const Result r =
        divizev({"--capture", out, "--size", "160x120", "--fps", "30", "--seconds", "1"});
    ASSERT_EQ(r.status, 0) << r.output;
    const auto streams = probe(out);
    ASSERT_EQ(streams.size(), 2u);
    std::map<std::string, std::map<std::string, std::string>> byType;
    for (const auto& s : streams) byType[s.at("codec_type")] = s;
    const auto& video = byType["video"];
    const auto& audio = byType["audio"];
    EXPECT_EQ(video.at("codec_name"), "h264");
    EXPECT_EQ(video.at("pix_fmt"), "yuv420p");
    EXPECT_EQ(video.at("width"), "160");
    EXPECT_EQ(video.at("height"), "120");
    EXPECT_EQ(video.at("r_frame_rate"), "30/1");
    EXPECT_EQ(video.at("nb_read_frames"), "30");
    EXPECT_NEAR(std::stod(video.at("duration")), 1.0, 0.001);
    EXPECT_EQ(audio.at("codec_name"), "aac");
    EXPECT_EQ(audio.at("sample_rate"), "48000");
    EXPECT_EQ(audio.at("channels"), "2");
    EXPECT_NEAR(std::stod(audio.at("duration")), 1.0, 0.03);
}

// Low frame rates: the encoder holds several frames before it hands out a
// packet, and their sound (48000 / fps samples each) once outgrew what the
// pipes hold while the capture waited for ffmpeg to take it.
TEST(CaptureMp4, AnyFrameRateFromOneFinishesAndPlays) {
    const struct {
        int fps;
        int seconds;
    } cases[] = {{1, 12}, {10, 2}, {19, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fps) + " fps");
        TempDir dir;
        const std::string out = dir.File("slow.mp4");
        // (A guard against a hang, far beyond what the capture takes.)
        const Result r = shell("timeout 600 " + quoted(buildpaths::program()) + " --capture " +
                               quoted(out) + " --size 64x48 --fps " + std::to_string(c.fps) +
                               " --seconds " + std::to_string(c.seconds) + " 2>&1");
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("taken nothing"), std::string::npos) << r.output;
        const auto streams = probe(out);
        ASSERT_EQ(streams.size(), 2u);
        std::map<std::string, std::map<std::string, std::string>> byType;
        for (const auto& s : streams) byType[s.at("codec_type")] = s;
        EXPECT_EQ(byType["video"].at("nb_read_frames"), std::to_string(c.fps * c.seconds));
        EXPECT_NEAR(std::stod(byType["audio"].at("duration")), c.seconds, 0.05);
        // It plays: every packet decodes without a complaint.
        const Result played =
            shell("ffmpeg -v error -nostdin -i " + quoted(out) + " -f null - 2>&1");
        EXPECT_EQ(played.status, 0);
        EXPECT_EQ(played.output, "");
    }
}

// ---- Failures ----------------------------------------------------------------

TEST(CaptureFailures, GiveAMessageANonZeroStatusAndNoFile) {
    TempDir dir;
    const std::string d = dir.Path();
    dir.Write("file", "not a folder");
    fs::create_directory(d + "/folder.mkv");
    fs::create_directory(d + "/nothing");  // a PATH without ffmpeg
    // An ffmpeg that cannot encode: it says so and stops.
    const std::string fake = d + "/fake";
    fs::create_directory(fake);
    dir.Write("fake/ffmpeg", "#!/bin/sh\necho \"Unknown encoder 'libx264'\" >&2\nexit 1\n");
    fs::permissions(fake + "/ffmpeg", fs::perms::owner_all);
    const std::string realPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";

    const struct {
        std::vector<std::string> args;
        std::string path;  // PATH for the run, empty: as is
        int status;
        const char* says;
    } cases[] = {
        {{"--capture", d + "/x.avi"}, "", 2, "must end in .mp4"},
        {{"--capture", d + "/x"}, "", 2, "must end in .mp4"},
        {{"--capture", d + "/x.mp4", "--size", "0x0"}, "", 2, "--size needs"},
        {{"--capture", d + "/x.mp4", "--size", "160"}, "", 2, "--size needs"},
        {{"--capture", d + "/x.mp4", "--size", "16385x16"}, "", 2, "--size needs"},
        {{"--capture", d + "/x.mp4", "--size", "161x120"}, "", 2, "must be even"},
        {{"--capture", d + "/x.mp4", "--size", "160x121"}, "", 2, "must be even"},
        {{"--capture", d + "/x.mkv", "--fps", "0"}, "", 2, "--fps needs"},
        {{"--capture", d + "/x.mkv", "--fps", "2.5"}, "", 2, "--fps needs"},
        {{"--capture", d + "/x.mkv", "--seconds", "-1"}, "", 2, "--seconds needs"},
        {{"--capture", d + "/x.mkv", "--seconds", "0"}, "", 2, "--seconds needs"},
        {{"--capture", d + "/x.mkv", "--seconds", "0.001"}, "", 2, "shorter than one frame"},
        {{"--capture", d + "/x.mkv", "--frames", "3"}, "", 2, "unknown argument '--frames'"},
        {{"--capture"}, "", 2, "--capture needs a value"},
        {{"--size", "64x48"}, "", 2, "only to make a video"},
        {{"--capture", d + "/missing/x.mkv", "--seconds", "1"}, "", 1, "cannot write"},
        {{"--capture", d + "/file/x.mkv", "--seconds", "1"}, "", 1, "Not a directory"},
        {{"--capture", d + "/folder.mkv", "--seconds", "1"}, "", 1, "it is a folder"},
        {{"--capture", d + "/x.mkv", "--size", "64x48", "--seconds", "1"},
         d + "/nothing",
         1,
         "cannot start ffmpeg"},
        {{"--capture", d + "/x.mp4", "--size", "64x48", "--seconds", "1"},
         fake + ":" + realPath,
         1,
         "Unknown encoder 'libx264'"},
    };
    const std::vector<std::string> before = filesIn(d);
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const Result r = divizev(c.args, c.path);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(filesIn(d), before) << "a file was left behind";
    }
}

TEST(CaptureInterrupt, CtrlCLeavesAPlayableFileOfWhatWasCaptured) {
    TempDir dir;
    const std::string out = dir.File("stopped.mkv");
    std::vector<std::string> args = {buildpaths::program(), "--capture", out, "--size", "64x48"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&files);

    // Waits until frames reach the video being written (the whole show is
    // far longer than this test), then presses Ctrl+C.
    auto partSize = [&] {
        uintmax_t size = 0;
        for (const std::string& name : filesIn(dir.Path())) {
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0 &&
                name.find(".audio.") == std::string::npos) {
                size = fs::file_size(dir.File(name));
            }
        }
        return size;
    };
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (partSize() < 20000 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);

    EXPECT_EQ(filesIn(dir.Path()), std::vector<std::string>{"stopped.mkv"});
    const auto streams = probe(out);
    ASSERT_EQ(streams.size(), 2u);
    for (const auto& s : streams) {
        SCOPED_TRACE(s.at("codec_type"));
        EXPECT_GT(std::stoi(s.at("nb_read_frames")), 0);
    }
    // The whole file decodes without an error.
    const Result decoded = shell("ffmpeg -v error -i " + quoted(out) + " -f null - 2>&1");
    EXPECT_EQ(decoded.status, 0);
    EXPECT_EQ(decoded.output, "");
}

}  // namespace
