// Segment rendering: runs the sequencer tick by tick and the mixer chunk by
// chunk for one 1,024-frame segment, converts it to 16-bit and keeps the
// position and level records; and the release of a loaded module.
#include <algorithm>
#include <cstring>

#include "xmplayer/Replayer.h"

namespace xm {

namespace {

constexpr uint32_t FRAMES_PER_MS = OUTPUT_RATE / 1000;

}  // namespace

void unloadModule(Context& ctx) {
    ctx.arena.Release();
    ctx.patterns = nullptr;
    ctx.instruments = nullptr;
    ctx.voices = nullptr;
    ctx.channels = nullptr;
    std::memset(ctx.title, 0, sizeof ctx.title);
    ctx.loaded = false;
    ctx.missingBytes = 0;
    ctx.missingExact = true;
    ctx.song = SongState{};
    ctx.nextJump = 0;
    std::memset(ctx.mixBuffer, 0, sizeof ctx.mixBuffer);
    ctx.writeIndex = 0;
    ctx.readIndex = 0;
    ctx.playedTime = 0;
    ctx.playedBytes = 0;
    for (PositionRecord& r : ctx.records) {
        r.levels = 0;
        r.position = 0;
    }
    ctx.ended = 0;
    std::memset(ctx.visited, 0, sizeof ctx.visited);
}

uint32_t renderSegment(Context& ctx, int16_t* slot) {
    std::memset(ctx.mixBuffer, 0, sizeof ctx.mixBuffer);
    if (ctx.ended || !ctx.loaded) {
        std::memset(slot, 0, SEGMENT_BYTES);
        return 0;
    }
    const uint32_t master = ctx.masterVolume.load(std::memory_order_relaxed);
    uint64_t leftSum = 0, rightSum = 0;
    if (!ctx.paused.load(std::memory_order_relaxed)) {
        SongState& song = ctx.song;
        uint32_t done = 0;
        while (done < SEGMENT_FRAMES) {
            if (song.framesLeft <= 0) {
                runTick(ctx);
                if (ctx.ended) {
                    // The song has ended: what was mixed of this segment is kept
                    // for offline use; the records stay as they are.
                    convertMix(ctx.mixBuffer, slot, done, master, leftSum, rightSum);
                    std::memset(slot + 2 * done, 0, (SEGMENT_FRAMES - done) * 4);
                    return done;
                }
            }
            const uint32_t chunk = std::min<uint32_t>(SEGMENT_FRAMES - done, song.framesLeft);
            mixVoices(ctx, done, chunk);
            ctx.playedTime.fetch_add(chunk / FRAMES_PER_MS, std::memory_order_relaxed);
            song.framesLeft -= chunk;
            done += chunk;
        }
        ctx.records[ctx.writeIndex].position.store(
            static_cast<uint32_t>(song.order) << 16 | static_cast<uint32_t>(song.row & 0xFFFF),
            std::memory_order_relaxed);
    }
    convertMix(ctx.mixBuffer, slot, SEGMENT_FRAMES, master, leftSum, rightSum);
    ctx.writeIndex = (ctx.writeIndex + 1) % SEGMENT_COUNT;
    const uint32_t levels = static_cast<uint32_t>(leftSum / SEGMENT_FRAMES) << 16 |
                            static_cast<uint32_t>(rightSum / SEGMENT_FRAMES);
    ctx.records[ctx.writeIndex].levels.store(levels, std::memory_order_relaxed);
    return SEGMENT_FRAMES;
}

}  // namespace xm
