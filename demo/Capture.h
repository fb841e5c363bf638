// Video capture: runs the demo on a clock that advances a fixed step per
// frame, reads every finished frame back and encodes it, with the music the
// demo plays, into a video file through the ffmpeg program. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Base.h"

enum class VideoFormat {
    MP4,  // H.264 (yuv420p) and AAC: plays everywhere
    MKV,  // FFV1 in RGB and FLAC: lossless, for checking and editing
};

constexpr int32_t CAPTURE_DEFAULT_FPS = 60;
constexpr int32_t CAPTURE_MAX_FPS = 1000;  // the demo clock counts whole milliseconds
constexpr double CAPTURE_MAX_SECONDS = 24.0 * 3600.0;
constexpr int32_t CAPTURE_AUDIO_RATE = 48000;  // the replayer's output format

struct CaptureOptions {
    std::string output;  // ends in .mp4 or .mkv
    VideoFormat format = VideoFormat::MP4;
    int32_t width = 0;  // 0: the size divizev.ini sets
    int32_t height = 0;
    int32_t fps = CAPTURE_DEFAULT_FPS;
    double seconds = 0.0;  // 0: the whole show once
};

// Reads `--capture OUT [--size WxH] [--fps N] [--seconds S]` (the arguments
// after the program name, in any order). False with a message naming the
// argument when something is missing, unknown or out of range.
bool parseCaptureArgs(const std::vector<std::string>& args, CaptureOptions& options,
                      std::string& error);

// What a capture will hold, found by running the timeline without drawing.
struct ShowPlan {
    uint64_t frames = 0;      // frames to capture
    int64_t musicFrame = -1;  // frame in which the music starts; -1: not within them
};

// The plan for `seconds` of demo at `fps` (rounded to whole frames); with
// seconds 0, the whole show once: the flights, the cross-fade and one full
// cycle of greeting pages, up to the moment the cycle would start again.
ShowPlan planShow(int32_t fps, double seconds);

// Demo time of frame `frame` in milliseconds: exactly frame x 1000 / fps,
// rounded down to the clock's whole milliseconds.
uint64_t captureFrameTime(uint64_t frame, int32_t fps);

// Sample (at 48 kHz) at which frame `frame` begins, rounded to the nearest.
uint64_t captureFrameSample(uint64_t frame, int32_t fps);

// `divizev --capture ...`: parses the arguments, runs the demo through
// demoMain with the platform made by `makePlatform` behind a fixed-step clock
// and the renderer made by `makeRenderer`, and writes the video. Returns the
// exit status: 0 done, 1 failed, 2 bad arguments, 128 + signal when
// interrupted (the file then holds what was captured).
int captureMain(const std::vector<std::string>& args, PlatformFactory makePlatform,
                RendererFactory makeRenderer);
