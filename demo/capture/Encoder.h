// The encoder: the ffmpeg program, fed the frames and the sound track
// through two pipes, writing the video; and the frame sizes it accepts.
// Main thread only.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "demo/capture/CaptureArgs.h"

// Whether the encoder of `format` takes frames of width x height; false with
// the reason in the program's own words.
bool encoderTakesSize(VideoFormat format, int32_t width, int32_t height, std::string& why);

// The ffmpeg program, fed raw frames of 4 bytes a pixel in blue, green, red,
// unused order (bottom row first, as OpenGL reads them) on its standard
// input and the raw sound track on descriptor 3. It runs in its own process
// group, so Ctrl+C reaches only divizev, which then closes the pipes and lets
// ffmpeg finish the file. Both pipes are written without blocking, so a
// signal is seen within POLL_MS however ffmpeg behaves.
class Encoder {
public:
    // How Send ended.
    enum class Sent {
        DONE,         // the frame went through
        GONE,         // ffmpeg stopped reading (it has ended or failed)
        INTERRUPTED,  // `stop` was raised while ffmpeg held the frame back
    };

    Encoder() = default;
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    ~Encoder();

    // Starts ffmpeg writing `videoPath` in `options.format` from frames of
    // width x height at options.fps with a 48 kHz stereo sound track.
    bool Start(const CaptureOptions& options, int32_t width, int32_t height,
               const std::string& videoPath, std::string& error);
    // Writes the frame whole and, while ffmpeg is busy, as much of the
    // `audioBytes` at `audio` as it takes, at least `audioNeeded` of them;
    // `audioSent` says how many went. Waits in steps of POLL_MS, watching
    // `stop`; a wait of STALL_SECONDS is reported once on stderr.
    Sent Send(const uint8_t* frame, size_t frameBytes, const uint8_t* audio, size_t audioBytes,
              size_t audioNeeded, size_t& audioSent, const std::atomic<int>& stop);
    // Ends the input and waits for ffmpeg; true when it finished the file.
    // When `signalCount` is given and grows meanwhile (a further Ctrl+C),
    // ffmpeg is ended instead.
    bool Finish(std::string& error, const std::atomic<int>* signalCount = nullptr);
    // Ends the frames' input; sound may still be sent.
    void CloseVideo();
    // Ends ffmpeg at once (its file is not usable) and reaps it.
    void Kill();

    static constexpr int POLL_MS = 100;
    static constexpr double STALL_SECONDS = 5.0;

private:
    void ClosePipes();

    pid_t pid = -1;
    int videoFd = -1;
    int audioFd = -1;
    std::FILE* log = nullptr;  // what ffmpeg prints, for the message on failure
    bool stallReported = false;
};
