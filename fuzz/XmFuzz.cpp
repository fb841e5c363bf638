// Fuzz target: any bytes as an XM module from memory. What loads is played a
// little (one segment through the sequencer and the mixer) and its length is
// measured over a bounded stretch of song, with and without stop at end, under
// the show's rules and under the trackers' (both chosen by the input's size).
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "xmplayer/Offline.h"
#include "xmplayer/XmPlayer.h"

namespace {

constexpr uint32_t RENDER_FRAMES = 1024;
// The length is measured over at most 2 s of song and 256 ticks: a header's
// BPM may make ticks a single frame long.
constexpr uint64_t MEASURE_FRAMES = 48000 * 2;
constexpr uint64_t MEASURE_TICKS = 256;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int16_t out[2 * RENDER_FRAMES];
    xm::OfflinePlayer player;
    const uint32_t flags = (size & 1) ? XM_STOP_AT_END : 0;
    const xm::Profile profile = (size & 2) ? xm::Profile::Tracker : xm::Profile::Show;
    if (!player.LoadMemory(data, size, flags, profile)) return 0;
    player.Render(out, RENDER_FRAMES);
    player.SetStopAtLoop(true);
    const uint64_t tick = player.State().song.samplesPerTick;
    player.MeasureLength(std::min(MEASURE_FRAMES, MEASURE_TICKS * tick));
    return 0;
}
