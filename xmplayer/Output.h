// OutputThread: keeps the device's looping buffer filled. It polls the played
// count every 5 ms and renders one segment per pause until it has caught up
// with the segment being played; at the end of a song with stop at end it
// closes the device and releases the module itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "xmplayer/Device.h"
#include "xmplayer/Replayer.h"

namespace xm {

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

private:
    void Run();

    std::thread thread;
    bool abandoned = false;  // detached after a time-out, not yet ended
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> finished{false};
    Context* ctx = nullptr;
    LoopDevice* device = nullptr;
    void (*songEnded)() = nullptr;
    static std::atomic<int> runningCount;
};

}  // namespace xm
