// Video capture: runs the demo on a clock that advances a fixed step per
// frame, reads every finished frame back and encodes it, with the music the
// demo plays, into a video file through the ffmpeg program. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/Base.h"

// `divizev --capture ...`: parses the arguments, runs the demo through
// demoMain with the platform made by `makePlatform` behind a fixed-step clock
// and the renderer made by `makeRenderer`, and writes the video. Returns the
// exit status: 0 done, 1 failed, 2 bad arguments, 128 + signal when
// interrupted (the file then holds what was captured).
int captureMain(const std::vector<std::string>& args, PlatformFactory makePlatform,
                RendererFactory makeRenderer);
