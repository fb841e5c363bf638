// The capture's command line: `--capture OUT [--size WxH] [--fps N]
// [--seconds S] [--greetings FILE]`, read into CaptureOptions, and its
// usage text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class VideoFormat {
    MP4,  // H.264 (yuv420p) and AAC: plays everywhere
    MKV,  // FFV1 in RGB and FLAC: lossless, for checking and editing
};

constexpr int32_t CAPTURE_DEFAULT_FPS = 60;
constexpr int32_t CAPTURE_MAX_FPS = 1000;  // the demo clock counts whole milliseconds
constexpr double CAPTURE_MAX_SECONDS = 24.0 * 3600.0;

struct CaptureOptions {
    std::string output;  // ends in .mp4 or .mkv; made absolute
    VideoFormat format = VideoFormat::MP4;
    int32_t width = 0;  // 0: the size divizev.ini sets
    int32_t height = 0;
    int32_t fps = CAPTURE_DEFAULT_FPS;
    double seconds = 0.0;   // 0: the whole show once
    std::string greetings;  // the greeting text to show; empty: greetings.txt if there is one
};

// What `divizev --help` prints and a usage error repeats.
extern const char* const CAPTURE_USAGE;

// Reads `--capture OUT [--size WxH] [--fps N] [--seconds S] [--greetings
// FILE]` (the arguments
// after the program name, in any order). False with a message naming the
// argument when something is missing, unknown or out of range.
bool parseCaptureArgs(const std::vector<std::string>& args, CaptureOptions& options,
                      std::string& error);
