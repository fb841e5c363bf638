// Video capture: runs the demo on a clock that advances a fixed step per
// frame, reads every finished frame back before it is presented and hands
// it to the encoder, with the sound track, progress and Ctrl+C handling.
#include "demo/capture/Capture.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo/Demo.h"
#include "demo/capture/CaptureArgs.h"
#include "demo/capture/Encoder.h"
#include "demo/capture/Files.h"
#include "demo/capture/Progress.h"
#include "demo/capture/ShowPlan.h"
#include "demo/capture/Signals.h"
#include "demo/capture/SoundTrack.h"
#include "engine/Config.h"
#include "engine/WindowSettings.h"
#include "engine/resources/Image.h"
#include "engine/resources/Mesh.h"
#include "platform/Native.h"
#include "platform/ScriptedClockPlatform.h"
#include "render/Renderer.h"

namespace {

// Frames go to ffmpeg as blue, green, red and an unused byte: the layout
// software OpenGL draws in, read back without converting a pixel.
constexpr size_t CAPTURE_PIXEL_BYTES = 4;
// How far the sound track may run ahead of the frames: ffmpeg takes it while
// it waits for a frame, so it never waits for sound.
constexpr int32_t AUDIO_LEAD_MS = 250;

// ---- The run -----------------------------------------------------------------

// Everything one capture holds while the demo runs.
struct Session {
    CaptureOptions options;
    int32_t width = 0;
    int32_t height = 0;
    ShowPlan plan;
    Encoder encoder;
    std::unique_ptr<Progress> progress;
    std::unique_ptr<SoundTrack> sound;
    std::vector<uint8_t> audio;  // sound made but not yet taken by ffmpeg
    uint64_t audioSent = 0;      // bytes of sound ffmpeg has taken
    MusicCue music;
    std::vector<uint8_t> frame;  // the frame read back, width x height x 4 bytes
    uint64_t framesDone = 0;
    bool encoderHeld = false;  // a signal came while ffmpeg held a frame back
    std::string failure;       // why the capture stopped early, empty when it did not
};

// How many frames of sound ffmpeg may leave untaken while it takes frames.
// Its H.264 encoder hands out no packet before it has a frame for each of
// its threads (at most 128) and its look-ahead, and until it does, ffmpeg
// wants frames, not sound: waiting for it to take the sound of those frames
// first would wait for ever (at a low frame rate their sound outgrows the
// pipe). The sound goes whenever ffmpeg takes it.
constexpr uint64_t SOUND_BACKLOG_FRAMES = 256;

// Hands ffmpeg `frameBytes` of s.frame (none: only sound) with the sound up to
// sample frame `needed` (with a frame, all but SOUND_BACKLOG_FRAMES frames'
// worth of it), and what it takes of the sound made beyond that.
Encoder::Sent sendToEncoder(Session& s, size_t frameBytes, uint64_t needed) {
    if (frameBytes > 0) {
        const uint64_t backlog = SOUND_BACKLOG_FRAMES * captureFrameSample(1, s.options.fps);
        needed = needed > backlog ? needed - backlog : 0;
    }
    const uint64_t neededEnd = needed * CAPTURE_AUDIO_FRAME_BYTES;
    const uint64_t neededBytes = neededEnd > s.audioSent ? neededEnd - s.audioSent : 0;
    size_t sent = 0;
    const Encoder::Sent result =
        s.encoder.Send(s.frame.data(), frameBytes, s.audio.data(), s.audio.size(),
                       static_cast<size_t>(std::min<uint64_t>(neededBytes, s.audio.size())), sent,
                       interruptSignal);
    s.audio.erase(s.audio.begin(), s.audio.begin() + static_cast<std::ptrdiff_t>(sent));
    s.audioSent += sent;
    return result;
}

// The real platform behind the capture clock: the window is never
// fullscreen, and each finished frame is read back and handed to the
// encoder, with its sound, before it is presented; then the clock moves on
// by one frame.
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
    // The sound up to this frame's start must go with it; up to
    // AUDIO_LEAD_MS beyond its end goes while ffmpeg is busy.
    const int32_t fps = s.options.fps;
    const uint64_t ahead = uint64_t{CAPTURE_AUDIO_RATE} * AUDIO_LEAD_MS / 1000;
    s.sound->Render(captureFrameSample(s.framesDone + 1, fps) + ahead, s.audio);
    const Encoder::Sent sent =
        sendToEncoder(s, s.frame.size(), captureFrameSample(s.framesDone, fps));
    if (sent != Encoder::Sent::DONE) {
        if (sent == Encoder::Sent::GONE) s.failure = "ffmpeg stopped taking frames";
        s.encoderHeld = sent == Encoder::Sent::INTERRUPTED;
        baseRequestQuit();
        return;
    }
    ++s.framesDone;
    s.music.frame = s.framesDone;
    now = captureFrameTime(s.framesDone, fps);
    s.progress->Update(s.framesDone, false);
    if (s.framesDone == s.plan.frames || interruptSignal.load() != 0) baseRequestQuit();
}

// The assets the frames are made of, each loaded once as the demo will load
// it; the paths of those that are missing or do not load, one a line.
std::string missingAssets() {
    std::string missing;
    for (const DemoAsset& asset : DEMO_ASSETS) {
        std::unique_ptr<Resource> resource;
        if (asset.kind == RES_MESH) {
            resource = std::make_unique<Mesh>();
        } else {
            resource = std::make_unique<Image>();
        }
        if (!resource->Load(asset.path)) missing += std::string("\n  ") + asset.path;
    }
    return missing;
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "divizev: %s\n%s", message.c_str(), CAPTURE_USAGE);
    return 2;
}

int failed(const std::string& message) {
    std::fprintf(stderr, "divizev: %s\n", message.c_str());
    return 1;
}

// Ends a capture that a signal stopped before any frame was taken.
int stoppedEarly() {
    std::fprintf(stderr,
                 "\ndivizev: stopped before the first frame was encoded; nothing written\n");
    return 128 + interruptSignal.load();
}

}  // namespace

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
    std::string why;
    if (!encoderTakesSize(options.format, s.width, s.height, why)) {
        return usageError("cannot capture " + size + " (from " + sizeFrom + ") into " +
                          options.output + ": " + why);
    }

    // The greeting: the file asked for, else greetings.txt where divizev.ini
    // is found. A greeting with problems would make a video of pages nobody
    // meant: refused before anything is encoded.
    Greeting greeting = builtInGreeting();
    std::string greetingPath = options.greetings;
    std::error_code noFile;
    if (greetingPath.empty() && std::filesystem::exists(GREETING_FILE, noFile)) {
        greetingPath = GREETING_FILE;
    }
    if (!greetingPath.empty()) {
        std::vector<GreetingProblem> problems;
        if (!readGreetingFile(greetingPath.c_str(), greeting, problems)) {
            for (const GreetingProblem& problem : problems) {
                std::fprintf(stderr, "%s\n", greetingProblemLine(greetingPath, problem).c_str());
            }
            return failed("cannot capture: the greeting in " + greetingPath +
                          " has the problems listed above; nothing written");
        }
        std::fprintf(stderr, "divizev: the greeting from %s, %d pages\n", greetingPath.c_str(),
                     static_cast<int>(greeting.pages.size()));
    }

    // From here on Ctrl+C, SIGTERM and SIGHUP stop the capture cleanly: what
    // is not a playable file is removed again.
    SignalGuard signals;
    s.plan = planShow(options.fps, options.seconds, greeting, &interruptSignal);
    if (interruptSignal.load() != 0) return stoppedEarly();
    if (s.plan.frames == 0) {
        char asked[32];
        std::snprintf(asked, sizeof asked, "%g", options.seconds);
        return usageError(std::string("--seconds ") + asked + " is shorter than one frame at " +
                          std::to_string(options.fps) + " fps");
    }

    // Frames drawn without their art would be blank: refuse before encoding.
    struct stat existing;
    if (stat("data", &existing) != 0 || !S_ISDIR(existing.st_mode)) {
        return failed(
            "cannot capture: there is no data/ folder in the working directory or "
            "beside the program, so every frame would be blank; nothing written");
    }
    const std::string missing = missingAssets();
    if (!missing.empty()) {
        return failed(
            "cannot capture: these files of the show are missing or do not load "
            "(see the log above), so the frames would not be the show; nothing "
            "written:" +
            missing);
    }

    // The video is written beside the file asked for and renamed into place
    // only when it is complete.
    if (stat(options.output.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        return failed("cannot write " + options.output + ": it is a folder");
    }
    TempFile video;
    if (!video.Create(options.output, ".part")) {
        return failed("cannot write " + options.output + " (in the folder " +
                      folderOf(options.output) + "): " + std::strerror(errno));
    }
    if (interruptSignal.load() != 0) return stoppedEarly();

    const double seconds = static_cast<double>(s.plan.frames) / options.fps;
    std::fprintf(stderr, "divizev: capturing %s at %d fps, %llu frames (%.2f s), to %s\n",
                 size.c_str(), options.fps, static_cast<unsigned long long>(s.plan.frames), seconds,
                 options.output.c_str());
    if (!s.encoder.Start(options, s.width, s.height, video.path, error)) return failed(error);

    // The demo itself, from divizev.ini to shutdown, on the capture clock.
    const uint64_t samples = captureFrameSample(s.plan.frames, options.fps);
    s.sound = std::make_unique<SoundTrack>(
        samples, s.plan.musicFrame >= 0
                     ? captureFrameSample(static_cast<uint64_t>(s.plan.musicFrame), options.fps)
                     : samples);
    s.progress = std::make_unique<Progress>(s.plan.frames);
    s.frame.assign(size_t(s.width) * size_t(s.height) * CAPTURE_PIXEL_BYTES, 0);
    baseSetFactories(
        [&s, makePlatform]() -> Platform* {
            Platform* real = makePlatform != nullptr ? makePlatform() : nullptr;
            return real != nullptr ? new CapturePlatform(real, s) : nullptr;
        },
        makeRenderer);
    demoMain(s.music.Hook(), s.width, s.height, greeting);
    baseSetFactories(nullptr, nullptr);
    if (s.framesDone > 0) s.progress->Update(s.framesDone, true);

    if (s.encoderHeld) {
        // ffmpeg stopped taking frames and a signal came: it cannot be
        // trusted to finish the file, so it is ended and nothing is kept.
        s.encoder.Kill();
        std::fprintf(stderr,
                     "\ndivizev: stopped while ffmpeg was not taking frames; ffmpeg was ended and "
                     "nothing written\n");
        return 128 + interruptSignal.load();
    }
    // The sound to the end of the last frame, then the end of both inputs.
    if (s.failure.empty() && s.framesDone > 0) {
        const uint64_t end = captureFrameSample(s.framesDone, options.fps);
        s.sound->Render(end, s.audio);
        s.encoder.CloseVideo();
        if (sendToEncoder(s, 0, end) == Encoder::Sent::INTERRUPTED) {
            s.encoder.Kill();
            std::fprintf(stderr,
                         "\ndivizev: stopped while ffmpeg was not taking sound; "
                         "nothing written\n");
            return 128 + interruptSignal.load();
        }
    }
    const int stoppedBy = interruptSignal.load();

    std::string encoderError;
    const bool encoded = s.encoder.Finish(encoderError, &interruptCount);
    if (s.framesDone == 0 && s.failure.empty()) {
        if (stoppedBy != 0) return stoppedEarly();
        return failed("no frame was drawn: the off-screen window did not open (see the log above)");
    }
    if (!encoded && interruptCount.load() > (stoppedBy != 0 ? 1 : 0)) {
        // A further signal while ffmpeg finished: it was ended, nothing kept.
        std::fprintf(stderr, "\ndivizev: %s; nothing written\n", encoderError.c_str());
        return 128 + interruptSignal.load();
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
