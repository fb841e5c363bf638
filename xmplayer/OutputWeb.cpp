// OutputThread in the browser build: no thread; the page pumps it from its
// sound output's progress messages and from every animation frame.
#include <emscripten/emscripten.h>

#include "xmplayer/Output.h"

namespace xm {

std::atomic<int> OutputThread::runningCount{0};

namespace {
OutputThread* pumped = nullptr;  // the one started output, or null
// Segments played as of the last look, counted from the device's played
// bytes (they wrap at 2^32, a whole number of segments), and the segments
// the writer may render now. The page's output can play the whole ring while
// the page is held (a frozen tab): counted this way that frees every segment,
// where the segment index alone would read as nothing played.
constexpr uint32_t SEGMENT_COUNTER_WRAP = (uint64_t{1} << 32) / SEGMENT_BYTES;
uint32_t seenSegments = 0;
uint32_t freeSegments = 0;

uint32_t segmentsPlayed(const LoopDevice& device, Context& ctx) {
    const uint32_t played = device.PlayedBytes();
    ctx.playedBytes.store(played);
    return played / SEGMENT_BYTES;
}
}  // namespace

bool OutputThread::Start(Context& context, LoopDevice& loopDevice, void (*onSongEnd)()) {
    Stop(STOP_TIMEOUT_MS);
    ctx = &context;
    device = &loopDevice;
    songEnded = onSongEnd;
    seenSegments = segmentsPlayed(loopDevice, context);
    playing = seenSegments % SEGMENT_COUNT;
    // The segments before the one playing that the writer has not filled.
    freeSegments = (playing + SEGMENT_COUNT - ctx->writeIndex) % SEGMENT_COUNT;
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
        if (freeSegments == 0) {
            const uint32_t now = segmentsPlayed(*device, *ctx);
            if (now == seenSegments) return;
            const uint32_t played = (now - seenSegments) % SEGMENT_COUNTER_WRAP;
            freeSegments = played < SEGMENT_COUNT ? played : SEGMENT_COUNT;
            seenSegments = now;
            playing = now % SEGMENT_COUNT;
            continue;
        }
        --freeSegments;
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
