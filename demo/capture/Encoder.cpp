// The ffmpeg process: its arguments by format, its start at a lower
// priority, the frame pipe and the wait for the finished file.
#include "demo/capture/Encoder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "demo/capture/SoundTrack.h"

extern char** environ;

namespace {

// How far ffmpeg runs below the demo's priority (see Encoder::Start).
constexpr int ENCODER_NICENESS = 10;
// ffmpeg reads the sound track from this descriptor.
constexpr int AUDIO_INPUT_FD = 3;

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
// .mkv: FFV1 in RGB, every frame a key frame, FLAC; the slices are chosen
// by ffv1Slices.
const char* const MKV_OPTIONS = "-vf vflip -c:v ffv1 -level 3 -g 1 -c:a flac -f matroska";

// ffmpeg refuses a picture unless (width + 128) x (height + 128) stays below
// this (a whole frame's bytes must be countable in an int).
constexpr int64_t FFMPEG_MAX_PADDED_PIXELS = int64_t{INT32_MAX} / 8;
constexpr int32_t FFMPEG_PAD = 128;
// FFV1 splits a frame into a grid of slices, v rows by h columns with
// v <= h < 2v, and takes a grid only when each slice's samples x bits
// (9 for RGB after its colour transform) x 3 planes stay within 2^27.
constexpr int64_t FFV1_MAX_SLICE_BITS = int64_t{8} << 24;
constexpr int64_t FFV1_RGB_BITS_PLANES = 9 * 3;
constexpr int FFV1_MAX_GRID_ROWS = 32;
// Four slices let ffmpeg encode a frame on four threads; more are used
// only where a frame needs them.
constexpr int FFV1_PREFERRED_SLICES = 4;

// The number of FFV1 slices for a frame of w x h: the first grid in FFV1's
// own order from FFV1_PREFERRED_SLICES on that fits; 0 when none does.
int ffv1Slices(int64_t w, int64_t h) {
    for (int rows = 2; rows < FFV1_MAX_GRID_ROWS; ++rows) {
        for (int columns = rows; columns < 2 * rows; ++columns) {
            if (columns > w || rows > h) continue;
            const int64_t sliceW = (w + columns - 1) / columns;
            const int64_t sliceH = (h + rows - 1) / rows;
            if (sliceW * sliceH * FFV1_RGB_BITS_PLANES > FFV1_MAX_SLICE_BITS) continue;
            if (rows * columns >= FFV1_PREFERRED_SLICES) return rows * columns;
        }
    }
    return 0;
}

}  // namespace

bool encoderTakesSize(VideoFormat format, int32_t width, int32_t height, std::string& why) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width < 2 || height < 2) {
        why = size + " is too small: the encoders need at least 2 pixels on each side";
        return false;
    }
    if (int64_t{width + FFMPEG_PAD} * (height + FFMPEG_PAD) >= FFMPEG_MAX_PADDED_PIXELS) {
        why = size + " is too large for ffmpeg, which takes pictures only while (width + 128) x " +
              "(height + 128) stays below " + std::to_string(FFMPEG_MAX_PADDED_PIXELS) +
              " (16384x16128 or 16000x16516 fit, for instance)";
        return false;
    }
    if (format == VideoFormat::MP4 && (width % 2 != 0 || height % 2 != 0)) {
        why = "for H.264, width and height must be even; use .mkv or another --size";
        return false;
    }
    if (format == VideoFormat::MKV && ffv1Slices(width, height) == 0) {
        why = size + " cannot be split into slices that FFV1 takes";
        return false;
    }
    return true;
}

Encoder::~Encoder() {
    if (pid > 0) Kill();
    ClosePipes();
    if (log != nullptr) std::fclose(log);
}

bool Encoder::Start(const CaptureOptions& options, int32_t width, int32_t height,
                    const std::string& videoPath, std::string& error) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string rate = std::to_string(options.fps);
    std::vector<std::string> args = {
        "ffmpeg", "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
        // Input 0: the frames. ffmpeg reads each input on a thread of its
        // own into a queue, so it takes the next frame while it encodes.
        // Neither input is probed: its format is given, and probing would
        // wait for seconds of a stream that comes only alongside the other.
        "-probesize", "32", "-analyzeduration", "0", "-f", "rawvideo", "-pix_fmt", "bgr0",
        "-video_size", size, "-framerate", rate, "-i", "pipe:0",
        // Input 1: the sound track, made alongside the frames.
        "-probesize", "32", "-analyzeduration", "0", "-f", "s16le", "-ar",
        std::to_string(CAPTURE_AUDIO_RATE), "-ac", "2", "-i",
        "pipe:" + std::to_string(AUDIO_INPUT_FD),
        // An interrupted capture ends with its last frame.
        "-map", "0:v:0", "-map", "1:a:0", "-shortest"};
    const char* codec = options.format == VideoFormat::MP4 ? MP4_OPTIONS : MKV_OPTIONS;
    for (const char* at = codec; *at != '\0';) {
        const size_t length = std::strcspn(at, " ");
        args.emplace_back(at, length);
        at += length + (at[length] == ' ' ? 1 : 0);
    }
    if (options.format == VideoFormat::MKV) {
        args.push_back("-slices");
        args.push_back(std::to_string(ffv1Slices(width, height)));
    }
    args.push_back(videoPath);

    log = std::tmpfile();
    int fds[2], sound[2];
    if (log == nullptr || pipe2(fds, O_CLOEXEC) != 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(sound, O_CLOEXEC) != 0) {
        error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    // A larger pipe lets a whole small frame wait in it; not all systems allow it.
    fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The log first and the sound's descriptor last: either may be the
    // number another one is moved to.
    posix_spawn_file_actions_adddup2(&files, fileno(log), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&files, fileno(log), STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&files, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, sound[0], AUDIO_INPUT_FD);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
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
    close(sound[0]);
    if (spawned != 0) {
        pid = -1;
        close(fds[1]);
        close(sound[1]);
        error = std::string("cannot start ffmpeg: ") + std::strerror(spawned) +
                " (Debian's ffmpeg package provides it)";
        return false;
    }
    videoFd = fds[1];
    audioFd = sound[1];
    fcntl(videoFd, F_SETFL, fcntl(videoFd, F_GETFL) | O_NONBLOCK);
    fcntl(audioFd, F_SETFL, fcntl(audioFd, F_GETFL) | O_NONBLOCK);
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

void Encoder::ClosePipes() {
    if (videoFd >= 0) close(videoFd);
    if (audioFd >= 0) close(audioFd);
    videoFd = audioFd = -1;
}

void Encoder::CloseVideo() {
    if (videoFd >= 0) close(videoFd);
    videoFd = -1;
}

void Encoder::Kill() {
    ClosePipes();
    if (pid <= 0) return;
    kill(-pid, SIGKILL);  // its process group: ffmpeg and anything it started
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
}

Encoder::Sent Encoder::Send(const uint8_t* frame, size_t frameBytes, const uint8_t* audio,
                            size_t audioBytes, size_t audioNeeded, size_t& audioSent,
                            const std::atomic<int>& stop) {
    audioSent = 0;
    auto waitingSince = std::chrono::steady_clock::now();
    auto stopSince = waitingSince;
    bool stopSeen = false;
    while (frameBytes > 0 || audioSent < audioNeeded) {
        const bool wantAudio = audioSent < audioBytes;
        pollfd fds[2] = {{frameBytes > 0 ? videoFd : -1, POLLOUT, 0},
                         {wantAudio ? audioFd : -1, POLLOUT, 0}};
        const int ready = poll(fds, 2, POLL_MS);
        if (ready < 0 && errno != EINTR) return Sent::GONE;
        bool moved = false;
        if (ready > 0 && frameBytes > 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(videoFd, frame, frameBytes);
            if (n < 0 && errno != EAGAIN && errno != EINTR) return Sent::GONE;
            if (n > 0) {
                frame += n;
                frameBytes -= static_cast<size_t>(n);
                moved = true;
            }
        }
        if (ready > 0 && wantAudio && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(audioFd, audio + audioSent, audioBytes - audioSent);
            if (n < 0 && errno != EAGAIN && errno != EINTR) return Sent::GONE;
            if (n > 0) {
                audioSent += static_cast<size_t>(n);
                moved = true;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (moved) {
            waitingSince = now;
        } else if (!stallReported &&
                   std::chrono::duration<double>(now - waitingSince).count() >= STALL_SECONDS) {
            stallReported = true;
            std::fprintf(stderr,
                         "\ndivizev: ffmpeg has taken nothing for %.0f s; still waiting "
                         "(Ctrl+C ends the capture)\n",
                         STALL_SECONDS);
        }
        // Asked to stop: a busy ffmpeg still gets a moment to take the rest
        // of the frame, a stalled one does not hold the capture.
        if (stop.load() != 0 && (frameBytes > 0 || audioSent < audioNeeded)) {
            if (!stopSeen) stopSince = now;
            stopSeen = true;
            if (std::chrono::duration<double>(now - stopSince).count() >= STOP_GRACE_SECONDS) {
                return Sent::INTERRUPTED;
            }
        }
    }
    return Sent::DONE;
}

bool Encoder::Finish(std::string& error, const std::atomic<int>* signalCount) {
    ClosePipes();
    if (pid <= 0) {
        error = "ffmpeg is not running";
        return false;
    }
    int status = 0;
    pid_t waited;
    const int signalsAtStart = signalCount != nullptr ? signalCount->load() : 0;
    for (;;) {
        waited = waitpid(pid, &status, signalCount != nullptr ? WNOHANG : 0);
        if (waited < 0 && errno == EINTR) continue;
        if (waited != 0) break;
        // A further signal while ffmpeg finishes ends it.
        if (signalCount->load() != signalsAtStart) {
            Kill();
            error = "ffmpeg was ended before it finished the file";
            return false;
        }
        poll(nullptr, 0, POLL_MS / 5);
    }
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
