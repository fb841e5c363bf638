// The sound track rendered offline from the demo's module, piece by piece.
#include "demo/capture/SoundTrack.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "demo/Demo.h"

// The sound track goes to ffmpeg as raw 16-bit little-endian stereo.
static_assert(std::endian::native == std::endian::little);

SoundTrack::SoundTrack(uint64_t total, uint64_t musicStart, const std::vector<uint8_t>& module)
    : total(total), musicStart(std::min(musicStart, total)) {
    if (this->musicStart >= total) return;
    if (!module.empty()) {
        if (!player.LoadMemory(module.data(), module.size(), 0, xm::Profile::Tracker)) {
            std::fprintf(stderr,
                         "divizev: cannot play the greeting's music; the video will be "
                         "silent\n");
        }
    } else if (!player.LoadFile(MUSIC_FILE)) {
        std::fprintf(stderr, "divizev: cannot play %s; the video will be silent\n", MUSIC_FILE);
    }
}

void SoundTrack::Render(uint64_t until, std::vector<uint8_t>& out) {
    until = std::min(until, total);
    if (until <= position) return;
    const size_t at = out.size();
    const auto frames = static_cast<size_t>(until - position);
    out.resize(at + frames * CAPTURE_AUDIO_FRAME_BYTES, 0);
    // The part of this piece from the music's start on is music.
    if (until > musicStart && player.Loaded()) {
        const uint64_t silent = musicStart > position ? musicStart - position : 0;
        const auto music = static_cast<uint32_t>(frames - silent);
        std::vector<int16_t> samples(size_t{music} * 2);
        player.Render(samples.data(), music);
        std::memcpy(out.data() + at + silent * CAPTURE_AUDIO_FRAME_BYTES, samples.data(),
                    samples.size() * sizeof(int16_t));
    }
    position = until;
}
