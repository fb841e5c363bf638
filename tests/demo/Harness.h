// A demo run over the fake platform and the recording renderer: the Base
// started with the fakes, the demo set up, frames driven at chosen times,
// the music calls and the log kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "demo/Demo.h"
#include "tests/support/CallLog.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RecordingRenderer.h"

struct MusicCall {
    std::string path;  // empty for the stop call
    int32_t param;
    uint32_t flags;
};

// Every call the demo made to its music player since the last clear.
std::vector<MusicCall>& musicCalls();
// Records the call in musicCalls(); succeeds for a path.
int recordMusic(const void* source, int32_t param, uint32_t flags);

class DemoHarness {
public:
    // Starts the Base over fresh fakes whose clock reads `clockStart`, then
    // sets the demo up (the Timer starts there).
    explicit DemoHarness(uint64_t clockStart = 5000);
    ~DemoHarness();  // shuts the Base down and resets it

    // One loop pass with the clock at `ms` after the Timer's start; the
    // frame's calls are in frameCalls afterwards.
    void FrameAt(int64_t ms);
    // The calls of the last frame named `op`.
    std::vector<const Call*> Frame(const std::string& op) const;

    Demo demo;
    CallLog log;  // shared by the fakes; cleared before each frame
    std::vector<Call> frameCalls;
    FakePlatform* platform;  // owned by the Base
    RecordingRenderer* renderer;
    LogCapture logCapture;
    uint64_t clockStart;
};
