// The signals that end a capture (Ctrl+C, SIGTERM, SIGHUP): noted, so the
// capture can stop cleanly and leave no temporary file. Set by the handler,
// read by the main thread.
#pragma once

#include <atomic>

// The last signal that asked the capture to stop, 0 until one has.
extern std::atomic<int> interruptSignal;
// How many such signals have come (a second one ends ffmpeg at once).
extern std::atomic<int> interruptCount;

// While it lives, SIGINT, SIGTERM and SIGHUP only note themselves, and a
// pipe whose reader has gone fails the write instead of ending the process.
class SignalGuard {
public:
    SignalGuard();
    ~SignalGuard();
    SignalGuard(const SignalGuard&) = delete;
    SignalGuard& operator=(const SignalGuard&) = delete;
};
