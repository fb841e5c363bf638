// MusicClock: the show's clock, led by the music being heard. Before the
// music starts, after it stops and in a silent show it is the platform's
// clock; while the music plays it is the clock value at which the music
// started plus the music heard, as the sound output counts it (sample frames
// at 48 kHz). The output's count moves in steps (device periods, read every
// few milliseconds), so between steps the real clock carries the show on,
// never more than MUSIC_CLOCK_LEAD_MS past the music; a stalled output holds
// the show with it. The clock never goes backwards. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "demo/MusicPlayer.h"
#include "platform/ForwardingPlatform.h"

// How far the show may run past the last music position the output reported:
// one frame at 60 Hz.
constexpr uint64_t MUSIC_CLOCK_LEAD_MS = 16;
// A sound output that has played nothing this long after the music started
// (a device that opened but never plays) no longer holds the show: it goes on
// with the real clock from there, as a silent show does.
constexpr uint64_t MUSIC_CLOCK_START_GRACE_MS = 1000;
// The output counts heard frames modulo this (see xmGetPlayedFrames).
constexpr uint32_t MUSIC_CLOCK_FRAME_MODULUS = 1u << 30;

class MusicClock {
public:
    // The music has started playing from its beginning: from now on the
    // clock is the last value read plus the music heard.
    void MusicStarted();
    // The music has stopped (or could not start): the clock goes on with the
    // real clock from the last value read.
    void MusicStopped();
    bool MusicPlaying() const { return playing_; }

    // The clock in milliseconds, from the platform's clock `realMs` and the
    // output's count of frames heard since the music started.
    uint64_t Read(uint64_t realMs, uint32_t heardFrames);

private:
    bool started_ = false;  // read at least once
    bool playing_ = false;
    bool rebase_ = false;        // take offset_ up at the next read
    uint64_t last_ = 0;          // last value returned
    uint64_t offset_ = 0;        // added to the real clock while no music plays
    uint64_t anchor_ = 0;        // clock value at which the music started
    uint64_t heard_ = 0;         // frames heard since then, unwrapped
    uint32_t lastCount_ = 0;     // the output's count at the last read
    bool moving_ = false;        // the count has moved since the music started
    uint64_t movedAt_ = 0;       // real clock when the count last moved
    bool waiting_ = false;       // no read yet since the music started
    uint64_t waitingSince_ = 0;  // real clock at the first read after the start
};

// A Platform whose GetTime is a MusicClock over the inner platform's clock
// and the music heard (`heardFrames`, xmGetPlayedFrames in the program).
class MusicClockPlatform : public ForwardingPlatform {
public:
    MusicClockPlatform(Platform* inner, MusicClock& clock, std::function<uint32_t()> heardFrames)
        : ForwardingPlatform(inner), clock_(clock), heardFrames_(std::move(heardFrames)) {}

    uint64_t GetTime() override { return clock_.Read(Inner().GetTime(), heardFrames_()); }

private:
    MusicClock& clock_;
    std::function<uint32_t()> heardFrames_;
};

// `play` (the demo's music player) telling `clock` when the music starts and
// stops: a successful start starts it, a stop or a failed start stops it.
MusicPlayer playMusicOnClock(MusicClock& clock, MusicPlayer play);
