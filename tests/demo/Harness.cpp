// The demo test harness over the fake Base.
#include "tests/demo/Harness.h"

#include "engine/Base.h"
#include "tests/support/FakeBase.h"

// A function-local static, so recordMusic and every harness share one list; the constructor clears
// it, so it holds only the calls made since the current harness was built.
std::vector<MusicCall>& musicCalls() {
    static std::vector<MusicCall> calls;
    return calls;
}

// A null source, the stop call, is kept with an empty path and answered 0; any path is kept as
// given and answered 1, so every start the demo asks for succeeds.
int recordMusic(const void* source, int32_t param, uint32_t flags) {
    musicCalls().push_back(
        {source != nullptr ? static_cast<const char*>(source) : "", param, flags});
    return source != nullptr ? 1 : 0;
}

DemoHarness::DemoHarness(uint64_t start) : clockStart(start) {
    baseResetForTests();
    musicCalls().clear();
    platform = new FakePlatform(&log);
    renderer = new RecordingRenderer(&log);
    // The clock is set before startup and demo setup so the Timer starts at clockStart, which
    // makes FrameAt's times offsets from it.
    platform->now = clockStart;
    installFakes(platform, renderer);
    baseStartup(0, 0, false);
    demoSetup(demo, recordMusic);
}

DemoHarness::~DemoHarness() {
    baseShutdown(false);
    baseResetForTests();
}

void DemoHarness::FrameAt(int64_t ms) {
    log.Clear();
    platform->now = clockStart + static_cast<uint64_t>(ms);
    demoFrame(demo);
    frameCalls = log.calls;
}

std::vector<const Call*> DemoHarness::Frame(const std::string& op) const {
    return log.All(op);
}
