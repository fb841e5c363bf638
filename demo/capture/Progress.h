// The capture's progress line on stderr. Main thread only.
#pragma once

#include <chrono>
#include <cstdint>

// One line on stderr with frames done and total, frames per second and the
// time left: rewritten in place on a terminal, a new line every few seconds
// elsewhere. The rate counts from the first finished frame, after start-up.
class Progress {
public:
    explicit Progress(uint64_t total);

    // Shows `done` frames when a line is due (always when `last`).
    void Update(uint64_t done, bool last);
    // Frames per second from the first frame to now.
    double Rate(uint64_t done) const;
    // Seconds since the capture began, start-up included.
    double Seconds() const;

private:
    using Clock = std::chrono::steady_clock;

    uint64_t total;
    bool tty;
    Clock::time_point began = Clock::now();
    Clock::time_point firstFrame = began;
    Clock::time_point printed = began;
};
