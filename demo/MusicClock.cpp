// The music-led clock: the real clock while no music plays, the music heard
// with a bounded real-clock carry while it does, and never backwards.
#include "demo/MusicClock.h"

#include <algorithm>

#include "engine/Log.h"

namespace {
constexpr uint64_t FRAMES_PER_MS = 48;
}  // namespace

void MusicClock::MusicStarted() {
    playing_ = true;
    // Before the first read the start is the clock's first value.
    rebase_ = !started_;
    anchor_ = last_;
    heard_ = 0;
    // xmPlay starts the output's count from zero.
    lastCount_ = 0;
    moving_ = false;
    waiting_ = true;
}

void MusicClock::MusicStopped() {
    if (!playing_) return;
    playing_ = false;
    // The real clock goes on from the last value, from the next read.
    rebase_ = true;
}

uint64_t MusicClock::Read(uint64_t realMs, uint32_t heardFrames) {
    if (rebase_) {
        offset_ = started_ ? last_ - realMs : 0;
        if (playing_) anchor_ = realMs + offset_;
        rebase_ = false;
    }
    if (playing_ && !moving_ && heardFrames == lastCount_) {
        if (waiting_) {
            waiting_ = false;
            waitingSince_ = realMs;
        } else if (realMs - waitingSince_ > MUSIC_CLOCK_START_GRACE_MS) {
            logMessage("The sound output plays nothing: the show goes on without its music \n");
            playing_ = false;
            offset_ = last_ - realMs;
        }
    }
    uint64_t now;
    if (playing_) {
        const uint32_t moved = (heardFrames - lastCount_) % MUSIC_CLOCK_FRAME_MODULUS;
        if (moved != 0) {
            heard_ += moved;
            lastCount_ = heardFrames;
            moving_ = true;
            movedAt_ = realMs;
        }
        // Between the output's steps the real clock carries the show on,
        // up to one frame past the last position reported.
        const auto since = static_cast<int64_t>(realMs - movedAt_);
        const uint64_t carry =
            moving_ && since > 0 ? std::min(static_cast<uint64_t>(since), MUSIC_CLOCK_LEAD_MS) : 0;
        now = anchor_ + heard_ / FRAMES_PER_MS + carry;
    } else {
        now = realMs + offset_;
    }
    if (started_ && static_cast<int64_t>(now - last_) < 0) now = last_;
    started_ = true;
    last_ = now;
    return now;
}

MusicPlayer playMusicOnClock(MusicClock& clock, MusicPlayer play) {
    return [&clock, play = std::move(play)](const void* source, int32_t param, uint32_t flags) {
        const int result = play(source, param, flags);
        if (source != nullptr && result != 0) {
            clock.MusicStarted();
        } else {
            clock.MusicStopped();
        }
        return result;
    };
}
