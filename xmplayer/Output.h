// OutputThread: keeps the device's looping buffer filled. It polls the played
// count every 5 ms and renders one segment per pause until it has caught up
// with the segment being played; at the end of a song with stop at end it
// closes the device and releases the module itself. The browser build has no
// threads: there the same work is done by Pump, which the page calls whenever
// its sound output has played a segment and once per animation frame.
#pragma once

#include <atomic>
#include <cstdint>
#ifndef __EMSCRIPTEN__
#include <thread>
#endif

#include "xmplayer/Device.h"
#include "xmplayer/Replayer.h"

namespace xm {

// One step of the output, the same on a thread and in the page: the read
// position advances unless playback is paused, the next segment is rendered
// into `slot` and written to the device. At the end of a song with stop at
// end the segment is dropped, the device closed and the module released, and
// the answer is false.
inline bool outputNextSegment(Context& ctx, LoopDevice& device, int16_t* slot) {
    if (ctx.paused.load() == 0) ctx.readIndex.store((ctx.readIndex.load() + 1) % SEGMENT_COUNT);
    const uint32_t index = ctx.writeIndex;
    if (renderSegment(ctx, slot) < SEGMENT_FRAMES) {
        ctx.writeIndex = 0;
        device.CloseDevice();
        unloadModule(ctx);
        return false;
    }
    device.WriteSegment(index, slot);
    return true;
}

class OutputThread {
public:
    OutputThread() = default;
    OutputThread(const OutputThread&) = delete;
    OutputThread& operator=(const OutputThread&) = delete;
    // Ends the thread. One that misses the stop time-out is still waited for:
    // the context and device it renders into go right after this.
    ~OutputThread();

    static constexpr int POLL_MS = 5;
    static constexpr int STOP_TIMEOUT_MS = 2000;

    // Starts rendering `ctx` into `device` from ctx.writeIndex; `songEnded`
    // runs on the thread after it has closed the device and released the
    // module at the end of a song with stop at end. False when no thread can
    // be had. Controlling thread; the thread owns ctx and device until Stop.
    bool Start(Context& ctx, LoopDevice& device, void (*songEnded)());
    // Tells the thread to end and waits for it, up to `timeoutMs`: true once
    // it has ended (or none was running). After a time-out the thread is left
    // to end by itself and keeps ctx and device; false until it has.
    // Controlling thread.
    bool Stop(int timeoutMs);

    // Output threads alive in this process (tests check none is left behind).
    static int RunningCount() { return runningCount.load(); }

#ifdef __EMSCRIPTEN__
    // Renders segments until the device's buffer is full again, as the
    // output thread does after each pause. Browser main thread.
    void Pump();
#endif

private:
#ifndef __EMSCRIPTEN__
    void Run();

    std::thread thread;
    bool abandoned = false;  // detached after a time-out, not yet ended
#else
    bool running = false;
    uint32_t playing = 0;  // segment the device was last seen playing
#endif
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> finished{false};
    Context* ctx = nullptr;
    LoopDevice* device = nullptr;
    void (*songEnded)() = nullptr;
    static std::atomic<int> runningCount;
};

}  // namespace xm
