// Video capture: runs the demo on a clock that advances a fixed step per
// frame, reads every finished frame back before it is presented and hands
// it to the encoder, with the sound track, progress and Ctrl+C handling.
#include "demo/capture/Capture.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "demo/Demo.h"
#include "demo/capture/Encoder.h"
#include "demo/capture/Files.h"
#include "demo/capture/ScriptedClockPlatform.h"
#include "demo/capture/SoundTrack.h"
#include "engine/Config.h"
#include "engine/WindowSettings.h"
#include "platform/Native.h"
#include "render/Renderer.h"

namespace {

// Frames go to ffmpeg as blue, green, red and an unused byte: the layout
// software OpenGL draws in, read back without converting a pixel.
constexpr size_t CAPTURE_PIXEL_BYTES = 4;

// ---- Progress ----------------------------------------------------------------

using Clock = std::chrono::steady_clock;

// One line on stderr with frames done and total, frames per second and the
// time left: rewritten in place on a terminal, a new line every few seconds
// elsewhere. The rate counts from the first finished frame, after start-up.
class Progress {
public:
    explicit Progress(uint64_t total) : total(total), tty(isatty(STDERR_FILENO) != 0) {}

    void Update(uint64_t done, bool last) {
        const Clock::time_point now = Clock::now();
        if (done == 1) firstFrame = now;
        const double sincePrint = std::chrono::duration<double>(now - printed).count();
        if (!last && sincePrint < (tty ? 0.25 : 5.0)) return;
        printed = now;
        const double fps = Rate(done);
        const double left = fps > 0.0 ? static_cast<double>(total - done) / fps : 0.0;
        const auto leftSeconds = static_cast<long>(left + 0.5);
        std::fprintf(stderr, "%scapture: %llu/%llu frames (%.1f %%), %.1f fps, %ld:%02ld left%s",
                     tty ? "\r" : "", static_cast<unsigned long long>(done),
                     static_cast<unsigned long long>(total),
                     100.0 * static_cast<double>(done) / static_cast<double>(total), fps,
                     leftSeconds / 60, leftSeconds % 60, tty && !last ? "   " : "   \n");
        std::fflush(stderr);
    }

    // Frames per second from the first frame to now.
    double Rate(uint64_t done) const {
        const double seconds = std::chrono::duration<double>(Clock::now() - firstFrame).count();
        return done > 1 && seconds > 0.0 ? static_cast<double>(done - 1) / seconds : 0.0;
    }
    // Seconds since the capture began, start-up included.
    double Seconds() const { return std::chrono::duration<double>(Clock::now() - began).count(); }

private:
    uint64_t total;
    bool tty;
    Clock::time_point began = Clock::now();
    Clock::time_point firstFrame = began;
    Clock::time_point printed = began;
};

// ---- Signals -----------------------------------------------------------------

// The signal that asked the capture to stop (Ctrl+C, SIGTERM), 0 until then.
std::atomic<int> interruptSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

void onInterrupt(int signal) {
    interruptSignal.store(signal);
}

// Ctrl+C and SIGTERM end the capture after the frame in progress; a pipe
// whose reader has gone fails the write instead of ending the process.
class SignalGuard {
public:
    SignalGuard() {
        interruptSignal.store(0);
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt);
        sigaction(SIGTERM, &action, &oldTerm);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &oldPipe);
    }
    ~SignalGuard() {
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGTERM, &oldTerm, nullptr);
        sigaction(SIGPIPE, &oldPipe, nullptr);
    }
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;

private:
    struct sigaction oldInt {};
    struct sigaction oldTerm {};
    struct sigaction oldPipe {};
};

// ---- The run -----------------------------------------------------------------

// The frame being drawn and the frame in which the music was started (-1
// before), shared by the plan and the run through the demo's music hook.
struct MusicCue {
    uint64_t frame = 0;
    int64_t startedAt = -1;

    // Stands in for xmPlay: the music is not played but noted, since the
    // sound track is rendered offline from the same moment.
    MusicPlayer Hook() {
        return [this](const void* source, int32_t, uint32_t) {
            if (source == nullptr) return 0;
            if (startedAt < 0) startedAt = static_cast<int64_t>(frame);
            return 1;
        };
    }
};

// Everything one capture holds while the demo runs.
struct Session {
    CaptureOptions options;
    int32_t width = 0;
    int32_t height = 0;
    ShowPlan plan;
    Encoder encoder;
    std::unique_ptr<Progress> progress;
    MusicCue music;
    std::vector<uint8_t> frame;  // the frame read back, width x height x 4 bytes
    uint64_t framesDone = 0;
    std::string failure;  // why the capture stopped early, empty when it did not
};

// The real platform behind the capture clock: the window is never
// fullscreen, and each finished frame is read back and handed to the
// encoder before it is presented; then the clock moves on by one frame.
class CapturePlatform final : public ScriptedClockPlatform {
public:
    CapturePlatform(Platform* real, Session& session)
        : ScriptedClockPlatform(real, 0), session_(session) {}

    bool OpenWindow(int w, int h, bool) override {
        return ScriptedClockPlatform::OpenWindow(w, h, false);
    }

private:
    void OnPresent() override;

    Session& session_;
};

void CapturePlatform::OnPresent() {
    Session& s = session_;
    Renderer* renderer = baseRenderer();
    if (renderer == nullptr || !renderer->ReadFrameBgrx(s.frame.data(), s.width, s.height)) {
        s.failure = "cannot read the frame back as " + std::to_string(s.width) + "x" +
                    std::to_string(s.height) + " pixels in BGRA order";
        baseRequestQuit();
        return;
    }
    if (!s.encoder.Write(s.frame.data(), s.frame.size())) {
        s.failure = "ffmpeg stopped taking frames";
        baseRequestQuit();
        return;
    }
    ++s.framesDone;
    s.music.frame = s.framesDone;
    now = captureFrameTime(s.framesDone, s.options.fps);
    s.progress->Update(s.framesDone, false);
    if (s.framesDone == s.plan.frames || interruptSignal.load() != 0) baseRequestQuit();
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "divizev: %s\n%s", message.c_str(), CAPTURE_USAGE);
    return 2;
}

int failed(const std::string& message) {
    std::fprintf(stderr, "divizev: %s\n", message.c_str());
    return 1;
}

}  // namespace

uint64_t captureFrameTime(uint64_t frame, int32_t fps) {
    return frame * 1000u / static_cast<uint64_t>(fps);
}

uint64_t captureFrameSample(uint64_t frame, int32_t fps) {
    const auto rate = static_cast<uint64_t>(fps);
    return (frame * CAPTURE_AUDIO_RATE + rate / 2) / rate;
}

ShowPlan planShow(int32_t fps, double seconds) {
    // The timeline alone, on a clock nobody draws for: only its time is read.
    ScriptedClockPlatform clock(nullptr, 0);
    Demo demo;
    demo.platform = &clock;
    MusicCue music;
    demo.playMusic = music.Hook();
    demoResetScene(demo);

    const uint64_t asked = static_cast<uint64_t>(std::llround(seconds * fps));
    const uint64_t limit = static_cast<uint64_t>(CAPTURE_MAX_SECONDS * fps);
    ShowPlan plan;
    for (uint64_t frame = 0; frame < limit; ++frame) {
        const uint64_t t = captureFrameTime(frame, fps);
        if (seconds > 0.0 && frame == asked) break;
        // The whole show ends where its cycle of pages would begin again.
        if (seconds <= 0.0 && demo.state == SCENE_GREETINGS &&
            t >= static_cast<uint64_t>(demo.pagesStart) + PAGE_CYCLE_MS) {
            break;
        }
        clock.now = t;
        music.frame = frame;
        demoAdvance(demo);
        plan.frames = frame + 1;
    }
    plan.musicFrame = music.startedAt;
    return plan;
}

int captureMain(const std::vector<std::string>& args, PlatformFactory makePlatform,
                RendererFactory makeRenderer) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(CAPTURE_USAGE, stdout);
        return 0;
    }
    Session s;
    std::string error;
    if (!parseCaptureArgs(args, s.options, error)) return usageError(error);
    const CaptureOptions& options = s.options;

    // The size: asked for, or what the demo would open its window with.
    s.width = options.width;
    s.height = options.height;
    const char* sizeFrom = "--size";
    if (s.width == 0) {
        readConfig(CONFIG_FILE);
        const WindowSettings window = readWindowSettings();
        s.width = window.width;
        s.height = window.height;
        sizeFrom = CONFIG_FILE;
    }
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    if (s.width < 1 || s.height < 1 || s.width > MAX_WINDOW_SIDE || s.height > MAX_WINDOW_SIDE) {
        return usageError("cannot capture at " + size + " (from " + sizeFrom + "): each side " +
                          "must be from 1 to " + std::to_string(MAX_WINDOW_SIDE));
    }
    if (options.format == VideoFormat::MP4 && (s.width % 2 != 0 || s.height % 2 != 0)) {
        return usageError("cannot capture " + size + " (from " + sizeFrom + ") to H.264 in " +
                          options.output + ": width and height must be even; use .mkv or " +
                          "another --size");
    }

    s.plan = planShow(options.fps, options.seconds);
    if (s.plan.frames == 0) {
        char asked[32];
        std::snprintf(asked, sizeof asked, "%g", options.seconds);
        return usageError(std::string("--seconds ") + asked + " is shorter than one frame at " +
                          std::to_string(options.fps) + " fps");
    }

    // The video and the sound track are written beside the file asked for
    // and the video is renamed into place only when it is complete.
    struct stat existing;
    if (stat(options.output.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return failed("cannot write " + options.output + ": it is a folder");
    }
    // From here on Ctrl+C stops the capture cleanly: what is not a playable
    // file is removed again.
    SignalGuard signals;
    TempFile video, audio;
    if (!video.Create(options.output, ".part") || !audio.Create(options.output, ".audio.part")) {
        return failed("cannot write " + options.output + " (in the folder " +
                      folderOf(options.output) + "): " + std::strerror(errno));
    }
    const uint64_t samples = captureFrameSample(s.plan.frames, options.fps);
    const uint64_t musicStart =
        s.plan.musicFrame >= 0
            ? captureFrameSample(static_cast<uint64_t>(s.plan.musicFrame), options.fps)
            : samples;
    if (!writeSoundTrack(audio.fd, samples, musicStart, error)) {
        return failed(error + " (" + audio.path + ")");
    }
    if (interruptSignal.load() != 0) {
        std::fprintf(stderr, "divizev: stopped before the first frame; nothing written\n");
        return 128 + interruptSignal.load();
    }

    const double seconds = static_cast<double>(s.plan.frames) / options.fps;
    std::fprintf(stderr, "divizev: capturing %s at %d fps, %llu frames (%.2f s), to %s\n",
                 size.c_str(), options.fps, static_cast<unsigned long long>(s.plan.frames), seconds,
                 options.output.c_str());
    if (!s.encoder.Start(options, s.width, s.height, video.path, audio.path, error)) {
        return failed(error);
    }

    // The demo itself, from divizev.ini to shutdown, on the capture clock.
    {
        s.progress = std::make_unique<Progress>(s.plan.frames);
        s.frame.assign(size_t(s.width) * size_t(s.height) * CAPTURE_PIXEL_BYTES, 0);
        baseSetFactories(
            [&s, makePlatform]() -> Platform* {
                Platform* real = makePlatform != nullptr ? makePlatform() : nullptr;
                return real != nullptr ? new CapturePlatform(real, s) : nullptr;
            },
            makeRenderer);
        demoMain(s.music.Hook(), s.width, s.height);
        baseSetFactories(nullptr, nullptr);
        if (s.framesDone > 0) s.progress->Update(s.framesDone, true);
    }
    const int stoppedBy = interruptSignal.load();

    std::string encoderError;
    const bool encoded = s.encoder.Finish(encoderError);
    if (s.framesDone == 0 && s.failure.empty()) {
        return failed("no frame was drawn: the off-screen window did not open (see the log above)");
    }
    if (!encoded) return failed(encoderError);
    if (!s.failure.empty()) return failed(s.failure);
    if (s.framesDone > static_cast<uint64_t>(s.plan.musicFrame) &&
        s.music.startedAt != s.plan.musicFrame) {
        // The sound track was rendered from the planned moment; a run that
        // started the music elsewhere would not match it.
        return failed("the music started in frame " + std::to_string(s.music.startedAt) +
                      ", not in frame " + std::to_string(s.plan.musicFrame) + " as planned");
    }
    if (!video.MoveTo(options.output)) {
        return failed("cannot write " + options.output + ": " + std::strerror(errno));
    }

    const double took = s.progress->Seconds();
    if (stoppedBy != 0) {
        std::fprintf(stderr, "divizev: stopped after %llu of %llu frames; %s holds them\n",
                     static_cast<unsigned long long>(s.framesDone),
                     static_cast<unsigned long long>(s.plan.frames), options.output.c_str());
        return 128 + stoppedBy;
    }
    std::fprintf(stderr,
                 "divizev: wrote %s: %llu frames, %.2f s, in %.1f s (%.1f fps after start-up)\n",
                 options.output.c_str(), static_cast<unsigned long long>(s.framesDone), seconds,
                 took, s.progress->Rate(s.framesDone));
    return 0;
}
