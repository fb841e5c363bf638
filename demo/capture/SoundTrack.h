// The capture's sound track: what the sound device would have played, as
// raw 16-bit little-endian stereo at 48 kHz, made piece by piece alongside
// the frames. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "xmplayer/Offline.h"

constexpr int32_t CAPTURE_AUDIO_RATE = 48000;  // the replayer's output format
constexpr int CAPTURE_AUDIO_FRAME_BYTES = 4;   // one stereo sample frame

class SoundTrack {
public:
    // A track of `total` sample frames: silence up to `musicStart`, then the
    // demo's module as the replayer renders it (looping at its restart
    // position, as the demo plays it), or `module` when it is not empty (a
    // greeting's own, under the trackers' rules). A module that cannot be
    // loaded is reported on stderr and the track stays silent.
    SoundTrack(uint64_t total, uint64_t musicStart, const std::vector<uint8_t>& module = {});

    // Appends the track from where the last call ended up to sample frame
    // `until` (at most the total) to `out`.
    void Render(uint64_t until, std::vector<uint8_t>& out);
    // Sample frames handed out so far.
    uint64_t Position() const { return position; }
    uint64_t Total() const { return total; }

private:
    uint64_t total;
    uint64_t musicStart;
    uint64_t position = 0;
    xm::OfflinePlayer player;
};
