// The sound track rendered offline from the demo's module.
#include "demo/capture/SoundTrack.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "demo/Demo.h"
#include "demo/capture/Files.h"
#include "xmplayer/Offline.h"

namespace {
// The sound track goes to ffmpeg as raw 16-bit little-endian stereo.
static_assert(std::endian::native == std::endian::little);
constexpr int AUDIO_FRAME_BYTES = 4;
constexpr uint32_t AUDIO_CHUNK_FRAMES = 48000;
}  // namespace

bool writeSoundTrack(int fd, uint64_t total, uint64_t musicStart, std::string& error) {
    xm::OfflinePlayer player;
    if (musicStart < total && !player.LoadFile(MUSIC_FILE)) {
        std::fprintf(stderr, "divizev: cannot play %s; the video will be silent\n", MUSIC_FILE);
    }
    std::vector<int16_t> chunk(size_t{AUDIO_CHUNK_FRAMES} * 2);
    for (uint64_t done = 0; done < total;) {
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(AUDIO_CHUNK_FRAMES, total - done));
        std::fill(chunk.begin(), chunk.end(), int16_t{0});
        // The part of this chunk from the music's start on is music.
        if (done + n > musicStart) {
            const uint64_t silent = musicStart > done ? musicStart - done : 0;
            if (player.Loaded()) {
                player.Render(chunk.data() + 2 * silent, n - static_cast<uint32_t>(silent));
            }
        }
        if (!writeAll(fd, chunk.data(), size_t{n} * AUDIO_FRAME_BYTES)) {
            error = std::string("cannot write the sound track: ") + std::strerror(errno);
            return false;
        }
        done += n;
    }
    return true;
}
