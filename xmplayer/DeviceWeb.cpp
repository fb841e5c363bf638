// LoopDevice over the page's Web Audio output (Module.soundOutput, which the
// page hands to the program and sets up after the user's first gesture): segments go to an
// AudioWorklet in the order written, and the worklet reports the frames it
// has played. Browser main thread, which is also the replayer's.
#include <emscripten/emscripten.h>

#include "xmplayer/Device.h"

// clang-format off
EM_JS(int, webAudioOpen, (int rate), {
    const audio = Module.soundOutput;
    return audio && audio.open(rate) ? 1 : 0;
});
EM_JS(int, webAudioStart, (), {
    return Module.soundOutput.start() ? 1 : 0;
});
EM_JS(void, webAudioClose, (), {
    if (Module.soundOutput) Module.soundOutput.close();
});
EM_JS(void, webAudioWrite, (const int16_t* frames, int count), {
    Module.soundOutput.write(HEAP16.subarray(frames >> 1, (frames >> 1) + 2 * count));
});
EM_JS(double, webAudioPlayedFrames, (), {
    return Module.soundOutput ? Module.soundOutput.playedFrames() : 0;
});
// clang-format on

namespace xm {

std::atomic<int> LoopDevice::openCount{0};

bool LoopDevice::Open() {
    Close();
    if (webAudioOpen(OUTPUT_RATE) == 0) return false;
    device = 1;
    openCount.fetch_add(1);
    return true;
}

bool LoopDevice::Start() {
    return device != 0 && webAudioStart() != 0;
}

void LoopDevice::CloseDevice() {
    if (device == 0) return;
    webAudioClose();
    device = 0;
    openCount.fetch_sub(1);
}

void LoopDevice::Close() {
    CloseDevice();
}

uint32_t LoopDevice::PlayedBytes() const {
    if (device == 0) return 0;
    // Bytes wrap at 2^32 as the native count does.
    const auto frames = static_cast<uint64_t>(webAudioPlayedFrames());
    return static_cast<uint32_t>(frames * 4u);
}

void LoopDevice::WriteSegment(uint32_t, const int16_t* frames) {
    if (device != 0) webAudioWrite(frames, SEGMENT_FRAMES);
}

}  // namespace xm
