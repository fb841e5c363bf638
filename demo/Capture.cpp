// Video capture: the arguments, the plan of the show, the sound track
// rendered offline, the ffmpeg process fed through a pipe, and the platform
// that steps the clock and reads every frame back before it is presented.
#include "demo/Capture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demo/Demo.h"
#include "engine/Config.h"
#include "engine/resources/Image.h"
#include "platform/ScriptedClockPlatform.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/Renderer.h"
#include "xmplayer/Offline.h"

extern char** environ;

namespace {

// The sound track goes to ffmpeg as raw 16-bit little-endian stereo.
static_assert(std::endian::native == std::endian::little);
constexpr int AUDIO_FRAME_BYTES = 4;
constexpr uint32_t AUDIO_CHUNK_FRAMES = 48000;
// Frames go to ffmpeg as blue, green, red and an unused byte: the layout
// software OpenGL draws in, read back without converting a pixel.
constexpr size_t CAPTURE_PIXEL_BYTES = 4;
// How far ffmpeg runs below the demo's priority (see Encoder::Start).
constexpr int ENCODER_NICENESS = 10;

const char* const USAGE =
    "usage: divizev --capture OUT [--size WxH] [--fps N] [--seconds S]\n"
    "Records the demo into a video file, every frame at an exact step of 1000/N ms,\n"
    "with its music. OUT.mp4: H.264 and AAC, plays everywhere. OUT.mkv: lossless\n"
    "FFV1 (RGB) and FLAC. Defaults: the size from divizev.ini, 60 frames per second\n"
    "and the whole show once (flights, cross-fade and one cycle of greeting pages).\n"
    "Draws off-screen and needs no display; needs the ffmpeg program.\n"
    "Without arguments divizev runs the demo in a window.\n";

// ---- Arguments -------------------------------------------------------------

bool endsWithNoCase(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() > n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// A whole decimal number from `low` to `high`, nothing else.
bool parseWhole(const std::string& text, long low, long high, int32_t& value) {
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-'))
        return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < low || parsed > high) return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

bool parseSize(const std::string& text, int32_t& width, int32_t& height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    return parseWhole(text.substr(0, x), 1, MAX_WINDOW_SIDE, width) &&
           parseWhole(text.substr(x + 1), 1, MAX_WINDOW_SIDE, height);
}

bool parseSeconds(const std::string& text, double& seconds) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double parsed = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !(parsed > 0.0) || parsed > CAPTURE_MAX_SECONDS) return false;
    seconds = parsed;
    return true;
}

// ---- Files -------------------------------------------------------------------

// A file made under a fresh name beside `target`, removed again unless it is
// renamed into place with MoveTo.
class TempFile {
public:
    TempFile() = default;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd >= 0) close(fd);
        if (!path.empty()) unlink(path.c_str());
    }

    // Creates `target`.XXXXXX`suffix`; false with errno set when the folder
    // does not take it.
    bool Create(const std::string& target, const std::string& suffix) {
        std::string name = target + ".XXXXXX" + suffix;
        fd = mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
        if (fd < 0) return false;
        path = name;
        // Made private; the finished file gets the permissions of any new file.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        return true;
    }
    // Renames the file to `target`; false with errno set on failure.
    bool MoveTo(const std::string& target) {
        if (std::rename(path.c_str(), target.c_str()) != 0) return false;
        path.clear();
        return true;
    }

    std::string path;
    int fd = -1;
};

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// ---- Sound track -----------------------------------------------------------

bool writeAll(int fd, const void* data, size_t bytes) {
    const auto* at = static_cast<const uint8_t*>(data);
    while (bytes > 0) {
        const ssize_t n = write(fd, at, bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

// Writes what the sound device would have played: silence until the frame
// in which the music cue fires, then the module as the replayer renders it
// (looping at its restart position, as the demo plays it), to the end of
// the last frame.
bool writeSoundTrack(int fd, const ShowPlan& plan, int32_t fps, std::string& error) {
    const uint64_t total = captureFrameSample(plan.frames, fps);
    const uint64_t musicStart =
        plan.musicFrame >= 0 ? captureFrameSample(static_cast<uint64_t>(plan.musicFrame), fps)
                             : total;
    xm::OfflinePlayer player;
    if (musicStart < total && !player.LoadFile(MUSIC_FILE)) {
        std::fprintf(stderr, "divizev: cannot play %s; the video will be silent\n", MUSIC_FILE);
    }
    std::vector<int16_t> chunk(size_t{AUDIO_CHUNK_FRAMES} * 2);
    for (uint64_t done = 0; done < total;) {
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(AUDIO_CHUNK_FRAMES, total - done));
        std::fill(chunk.begin(), chunk.end(), int16_t{0});
        // The part of this chunk from the music's start on is music.
        if (done + n > musicStart) {
            const uint64_t silent = musicStart > done ? musicStart - done : 0;
            if (player.Loaded()) {
                player.Render(chunk.data() + 2 * silent, n - static_cast<uint32_t>(silent));
            }
        }
        if (!writeAll(fd, chunk.data(), size_t{n} * AUDIO_FRAME_BYTES)) {
            error = std::string("cannot write the sound track: ") + std::strerror(errno);
            return false;
        }
        done += n;
    }
    return true;
}

// ---- Encoder -----------------------------------------------------------------

// ffmpeg's options for the output, by format, separated by single spaces.
// .mp4: H.264 at a quality that shows no loss (crf 16) from x264's second
// fastest preset: the slower presets cost more frames per second than they
// save in size. The frames are converted to yuv420p with the BT.709 matrix
// in the limited range and stated so in the stream, as players expect of HD
// video; AAC.
const char* const MP4_OPTIONS =
    "-vf vflip,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p "
    "-c:v libx264 -preset superfast -crf 16 "
    "-colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv "
    "-c:a aac -b:a 192k -movflags +faststart -f mp4";
// .mkv: FFV1 in RGB, every frame a key frame, four slices; FLAC.
const char* const MKV_OPTIONS = "-vf vflip -c:v ffv1 -level 3 -g 1 -slices 4 -c:a flac -f matroska";

// The ffmpeg program, fed raw frames of 4 bytes a pixel in blue, green, red,
// unused order (bottom row first, as OpenGL reads them) through a pipe and the raw sound track from
// a file. It runs in its own process group, so Ctrl+C reaches only divizev, which then closes the
// pipe and lets ffmpeg finish the file.
class Encoder {
public:
    Encoder() = default;
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    ~Encoder() {
        std::string ignored;
        if (pid > 0) Finish(ignored);
        if (log != nullptr) std::fclose(log);
    }

    // Starts ffmpeg writing `videoPath` from frames of width x height at
    // `fps` and the sound track in `audioPath`.
    bool Start(const CaptureOptions& options, int32_t width, int32_t height,
               const std::string& videoPath, const std::string& audioPath, std::string& error);
    // Hands one frame to ffmpeg; false once ffmpeg has gone.
    bool Write(const uint8_t* pixels, size_t bytes) { return writeAll(pipeFd, pixels, bytes); }
    // Ends the input and waits for ffmpeg; true when it finished the file.
    bool Finish(std::string& error);

private:
    pid_t pid = -1;
    int pipeFd = -1;
    std::FILE* log = nullptr;  // what ffmpeg prints, for the message on failure
};

bool Encoder::Start(const CaptureOptions& options, int32_t width, int32_t height,
                    const std::string& videoPath, const std::string& audioPath,
                    std::string& error) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string rate = std::to_string(options.fps);
    std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
        // Input 0: the frames. ffmpeg reads each input on a thread of its
        // own into a queue, so it takes the next frame while it encodes.
        "-f", "rawvideo", "-pix_fmt", "bgr0", "-video_size", size, "-framerate", rate, "-i",
        "pipe:0",
        // Input 1: the sound track.
        "-f", "s16le", "-ar", std::to_string(CAPTURE_AUDIO_RATE), "-ac", "2", "-i", audioPath,
        // An interrupted capture ends with its last frame.
        "-map", "0:v:0", "-map", "1:a:0", "-shortest"};
    const char* codec = options.format == VideoFormat::MP4 ? MP4_OPTIONS : MKV_OPTIONS;
    for (const char* at = codec; *at != '\0';) {
        const size_t length = std::strcspn(at, " ");
        args.emplace_back(at, length);
        at += length + (at[length] == ' ' ? 1 : 0);
    }
    args.push_back(videoPath);

    log = std::tmpfile();
    int fds[2];
    if (log == nullptr || pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        return false;
    }
    // A larger pipe lets a whole small frame wait in it; not all systems allow it.
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, fileno(log), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files, fileno(log), STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(
        &attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&pid, "ffmpeg", &files, &attr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    close(fds[0]);
    if (spawned != 0) {
        pid = -1;
        close(fds[1]);
        error = std::string("cannot start ffmpeg: ") + std::strerror(spawned) +
                " (Debian's ffmpeg package provides it)";
        return false;
    }
    pipeFd = fds[1];
    // Software OpenGL splits each frame among threads that all wait for the
    // slowest, so an encoder competing at equal priority stalls the drawing
    // of every frame. Below it, ffmpeg takes the time the drawing leaves and
    // the pipe holds the demo back whenever ffmpeg falls behind. (Its threads
    // start after it has loaded its libraries and inherit the priority.)
    errno = 0;
    const int own = getpriority(PRIO_PROCESS, 0);
    if (errno == 0) {
        setpriority(PRIO_PROCESS, static_cast<id_t>(pid), std::min(own + ENCODER_NICENESS, 19));
    }
    return true;
}

bool Encoder::Finish(std::string& error) {
    if (pipeFd >= 0) close(pipeFd);
    pipeFd = -1;
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    pid = -1;
    if (waited > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;

    // What ffmpeg said (its last lines).
    std::string said;
    if (log != nullptr) {
        std::rewind(log);
        char line[512];
        while (std::fgets(line, sizeof line, log) != nullptr) said += line;
    }
    while (!said.empty() && (said.back() == '\n' || said.back() == ' ')) said.pop_back();
    constexpr size_t SHOWN_CHARS = 600;
    if (said.size() > SHOWN_CHARS) said = "..." + said.substr(said.size() - SHOWN_CHARS);
    if (waited > 0 && WIFEXITED(status)) {
        error = "ffmpeg failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")";
    } else if (waited > 0 && WIFSIGNALED(status)) {
        error = "ffmpeg was stopped by signal " + std::to_string(WTERMSIG(status));
    } else {
        error = std::string("cannot wait for ffmpeg: ") + std::strerror(errno);
    }
    if (!said.empty()) error += ": " + said;
    return false;
}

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
};
MusicCue musicCue;

// Stands in for xmPlay: the music is not played but noted, since the sound
// track is rendered offline from the same moment.
int noteMusicStart(const void* source, int32_t, uint32_t) {
    if (source == nullptr) return 0;
    if (musicCue.startedAt < 0) musicCue.startedAt = static_cast<int64_t>(musicCue.frame);
    return 1;
}

// Everything one capture holds while the demo runs.
struct Session {
    CaptureOptions options;
    int32_t width = 0;
    int32_t height = 0;
    ShowPlan plan;
    Encoder encoder;
    std::unique_ptr<Progress> progress;
    PlatformFactory makeRealPlatform = nullptr;
    std::vector<uint8_t> frame;  // the frame read back, width x height x 4 bytes
    uint64_t framesDone = 0;
    std::string failure;  // why the capture stopped early, empty when it did not
};
Session* session = nullptr;

// Reads the finished frame into s.frame as BGRX, bottom row first.
bool readFrame(Session& s) {
    Renderer* renderer = baseRenderer();
    return renderer != nullptr && renderer->ReadFrameBgrx(s.frame.data(), s.width, s.height);
}

// The real platform behind the capture clock: the window is never
// fullscreen, and each finished frame is read back and handed to the
// encoder before it is presented; then the clock moves on by one frame.
class CapturePlatform final : public ScriptedClockPlatform {
public:
    explicit CapturePlatform(Platform* real) : ScriptedClockPlatform(real, 0) {}

    bool OpenWindow(int w, int h, bool) override {
        return ScriptedClockPlatform::OpenWindow(w, h, false);
    }

private:
    void OnPresent() override;
};

void CapturePlatform::OnPresent() {
    Session& s = *session;
    if (!readFrame(s)) {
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
    musicCue.frame = s.framesDone;
    now = captureFrameTime(s.framesDone, s.options.fps);
    s.progress->Update(s.framesDone, false);
    if (s.framesDone == s.plan.frames || interruptSignal.load() != 0) baseRequestQuit();
}

Platform* makeCapturePlatform() {
    Platform* real = session->makeRealPlatform();
    return real != nullptr ? new CapturePlatform(real) : nullptr;
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "divizev: %s\n%s", message.c_str(), USAGE);
    return 2;
}

int failed(const std::string& message) {
    std::fprintf(stderr, "divizev: %s\n", message.c_str());
    return 1;
}

}  // namespace

// ---- Public functions ----------------------------------------------------------

bool parseCaptureArgs(const std::vector<std::string>& args, CaptureOptions& options,
                      std::string& error) {
    bool capture = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool known =
            arg == "--capture" || arg == "--size" || arg == "--fps" || arg == "--seconds";
        if (!known) {
            error = "unknown argument '" + arg + "'";
            return false;
        }
        if (i + 1 == args.size()) {
            error = arg + " needs a value";
            return false;
        }
        const std::string& value = args[++i];
        if (arg == "--capture") {
            capture = true;
            options.output = value;
            if (endsWithNoCase(value, ".mp4")) {
                options.format = VideoFormat::MP4;
            } else if (endsWithNoCase(value, ".mkv")) {
                options.format = VideoFormat::MKV;
            } else {
                error = "cannot make a video named '" + value +
                        "': the name must end in .mp4 (H.264 and AAC) or .mkv (lossless FFV1 and "
                        "FLAC)";
                return false;
            }
            // Anchored to the folder the user ran divizev from: the program
            // may move to its own folder to find data/ before it writes.
            std::error_code ignored;
            const std::filesystem::path absolute = std::filesystem::absolute(value, ignored);
            if (!absolute.empty()) options.output = absolute.string();
        } else if (arg == "--size") {
            if (!parseSize(value, options.width, options.height)) {
                error = "--size needs WIDTHxHEIGHT, each from 1 to " +
                        std::to_string(MAX_WINDOW_SIDE) + ", not '" + value + "'";
                return false;
            }
        } else if (arg == "--fps") {
            if (!parseWhole(value, 1, CAPTURE_MAX_FPS, options.fps)) {
                error = "--fps needs a whole number of frames per second from 1 to " +
                        std::to_string(CAPTURE_MAX_FPS) + ", not '" + value + "'";
                return false;
            }
        } else if (!parseSeconds(value, options.seconds)) {
            error = "--seconds needs a length in seconds above 0 and at most " +
                    std::to_string(static_cast<long>(CAPTURE_MAX_SECONDS)) + ", not '" + value +
                    "'";
            return false;
        }
    }
    if (!capture) {
        error = "divizev takes arguments only to make a video (--capture OUT)";
        return false;
    }
    return true;
}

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
    demo.playMusic = noteMusicStart;
    demoResetScene(demo);
    musicCue = MusicCue();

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
        musicCue.frame = frame;
        demoAdvance(demo);
        plan.frames = frame + 1;
    }
    plan.musicFrame = musicCue.startedAt;
    musicCue = MusicCue();
    return plan;
}

int captureMain(const std::vector<std::string>& args, PlatformFactory makePlatform,
                RendererFactory makeRenderer) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(USAGE, stdout);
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
        const int32_t w = configLookup("Width"), h = configLookup("Height");
        s.width = w != -1 ? w : defaultWidth;
        s.height = h != -1 ? h : defaultHeight;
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
    if (!writeSoundTrack(audio.fd, s.plan, options.fps, error)) {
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
        s.makeRealPlatform = makePlatform;
        session = &s;
        musicCue = MusicCue();
        baseSetFactories(makeCapturePlatform, makeRenderer);
        demoMain(noteMusicStart, s.width, s.height);
        session = nullptr;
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
        musicCue.startedAt != s.plan.musicFrame) {
        // The sound track was rendered from the planned moment; a run that
        // started the music elsewhere would not match it.
        return failed("the music started in frame " + std::to_string(musicCue.startedAt) +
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
