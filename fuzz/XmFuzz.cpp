// Fuzz target: any bytes as an XM module from memory. What loads is played a
// little (one segment through the sequencer and the mixer) and its length is
// measured over a bounded stretch of song, with and without stop at end.
#include <cstddef>
#include <cstdint>

#include "xmplayer/Offline.h"
#include "xmplayer/XmPlayer.h"

namespace {

constexpr uint32_t RENDER_FRAMES = 1024;
constexpr uint64_t MEASURE_FRAMES = 48000 * 2;  // 2 s of song

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int16_t out[2 * RENDER_FRAMES];
    xm::OfflinePlayer player;
    const uint32_t flags = (size & 1) ? XM_STOP_AT_END : 0;
    if (!player.LoadMemory(data, size, flags)) return 0;
    player.Render(out, RENDER_FRAMES);
    player.SetStopAtLoop(true);
    player.MeasureLength(MEASURE_FRAMES);
    return 0;
}
