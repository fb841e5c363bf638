// The ffmpeg process: its arguments by format, its start at a lower
// priority, the frame pipe and the wait for the finished file.
#include "demo/capture/Encoder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "demo/capture/Files.h"
#include "demo/capture/SoundTrack.h"

extern char** environ;

namespace {

// How far ffmpeg runs below the demo's priority (see Encoder::Start).
constexpr int ENCODER_NICENESS = 10;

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

}  // namespace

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

bool Encoder::Write(const uint8_t* pixels, size_t bytes) {
    return writeAll(pipeFd, pixels, bytes);
}
