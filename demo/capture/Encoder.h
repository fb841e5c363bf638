// The encoder: the ffmpeg program, fed the frames through a pipe and the
// sound track from a file, writing the video. Main thread only.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "demo/capture/CaptureArgs.h"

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
    bool Write(const uint8_t* pixels, size_t bytes);
    // Ends the input and waits for ffmpeg; true when it finished the file.
    bool Finish(std::string& error);

private:
    pid_t pid = -1;
    int pipeFd = -1;
    std::FILE* log = nullptr;  // what ffmpeg prints, for the message on failure
};
