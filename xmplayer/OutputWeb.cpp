// OutputThread in the browser build: no thread; the page pumps it from its
// sound output's progress messages and from every animation frame.
#include <emscripten/emscripten.h>

#include "xmplayer/Output.h"

namespace xm {

std::atomic<int> OutputThread::runningCount{0};

namespace {
OutputThread* pumped = nullptr;  // the one started output, or null

uint32_t segmentPlaying(const LoopDevice& device, Context& ctx) {
    const uint32_t played = device.PlayedBytes();
    ctx.playedBytes.store(played);
    return (played / SEGMENT_BYTES) % SEGMENT_COUNT;
}
}  // namespace

bool OutputThread::Start(Context& context, LoopDevice& loopDevice, void (*onSongEnd)()) {
    Stop(STOP_TIMEOUT_MS);
    ctx = &context;
    device = &loopDevice;
    songEnded = onSongEnd;
    playing = segmentPlaying(loopDevice, context);
    running = true;
    runningCount.fetch_add(1);
    pumped = this;
    return true;
}

OutputThread::~OutputThread() {
    Stop(0);
}

bool OutputThread::Stop(int) {
    if (!running) return true;
    running = false;
    runningCount.fetch_sub(1);
    if (pumped == this) pumped = nullptr;
    return true;
}

// The body of the native output thread's loop without its pauses: one
// segment per segment played, until the writer has caught up with the
// segment being played.
void OutputThread::Pump() {
    int16_t slot[SEGMENT_FRAMES * 2];
    while (running) {
        if (ctx->writeIndex == playing) {
            const uint32_t now = segmentPlaying(*device, *ctx);
            if (now == playing) return;
            playing = now;
            continue;
        }
        if (!outputNextSegment(*ctx, *device, slot)) {
            // The song is over and stopped at its end.
            void (*ended)() = songEnded;
            Stop(0);
            if (ended != nullptr) ended();
            return;
        }
    }
}

}  // namespace xm

// Called by the page (see the page's sound output).
extern "C" EMSCRIPTEN_KEEPALIVE void xmWebPump() {
    if (xm::pumped != nullptr) xm::pumped->Pump();
}
