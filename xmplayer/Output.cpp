// OutputThread: the replayer's output thread and its stop handshake.
#include "xmplayer/Output.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <SDL.h>
#include <pthread.h>
#endif

#include <chrono>
#include <cstdio>
#include <system_error>

namespace xm {

std::atomic<int> OutputThread::runningCount{0};

namespace {
std::atomic<bool> priorityRefusalReported{false};

// The segment the device is playing, from its byte count, which it also
// keeps in the context for xmGetPlayedFrames. The count's wrap at
// 2^32 keeps this right: 2^32 is a multiple of the buffer size.
uint32_t segmentPlaying(const LoopDevice& device, Context& ctx) {
    const uint32_t played = device.PlayedBytes();
    ctx.playedBytes.store(played);
    return (played / SEGMENT_BYTES) % SEGMENT_COUNT;
}

// Names the calling thread (for profilers and the benchmark) and raises it to
// time-critical priority: null, or why the system refused the raise.
const char* becomeOutputThread() {
#ifdef _WIN32
    return SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL)
               ? nullptr
               : "SetThreadPriority() failed";
#else
    pthread_setname_np(pthread_self(), "xm-output");
    return SDL_SetThreadPriority(SDL_THREAD_PRIORITY_TIME_CRITICAL) == 0 ? nullptr : SDL_GetError();
#endif
}
}  // namespace

bool OutputThread::Start(Context& context, LoopDevice& loopDevice, void (*onSongEnd)()) {
    if (!Stop(STOP_TIMEOUT_MS)) return false;
    ctx = &context;
    device = &loopDevice;
    songEnded = onSongEnd;
    stopRequest.store(false);
    finished.store(false);
    runningCount.fetch_add(1);
    try {
        thread = std::thread(&OutputThread::Run, this);
    } catch (const std::system_error&) {
        runningCount.fetch_sub(1);
        finished.store(true);
        return false;
    }
    return true;
}

OutputThread::~OutputThread() {
    if (Stop(STOP_TIMEOUT_MS)) return;
    while (!finished.load()) std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
}

bool OutputThread::Stop(int timeoutMs) {
    if (abandoned) {
        if (!finished.load()) return false;
        abandoned = false;
        return true;
    }
    if (!thread.joinable()) return true;
    stopRequest.store(true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!finished.load()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // It still owns the context and the device; they are left alone
            // until it reports that it has ended.
            thread.detach();
            abandoned = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread.join();
    return true;
}

// The output thread.
void OutputThread::Run() {
    const char* refused = becomeOutputThread();
    if (refused != nullptr && !priorityRefusalReported.exchange(true)) {
        std::fprintf(stderr, "XmPlayer: output thread priority not raised (%s); playing on\n",
                     refused);
    }
    int16_t slot[SEGMENT_FRAMES * 2];
    uint32_t playing = segmentPlaying(*device, *ctx);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
        if (stopRequest.load()) break;
        if (ctx->writeIndex == playing) {
            playing = segmentPlaying(*device, *ctx);
            continue;
        }
        if (!outputNextSegment(*ctx, *device, slot)) {
            // The song is over and stopped at its end.
            if (songEnded != nullptr) songEnded();
            break;
        }
    }
    runningCount.fetch_sub(1);
    finished.store(true);  // last act: nothing of the player is touched after this
}

}  // namespace xm
