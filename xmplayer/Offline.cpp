// Offline rendering of a module into memory through renderSegment.
#include "xmplayer/Offline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "files/RegularFile.h"
#include "xmplayer/Source.h"
#include "xmplayer/XmPlayer.h"

namespace xm {

OfflinePlayer::OfflinePlayer() : ctx(std::make_unique<Context>()) {}
OfflinePlayer::~OfflinePlayer() = default;

bool OfflinePlayer::LoadFile(const char* path, uint32_t loadFlags, Profile loadProfile) {
    FileCheck check;
    std::FILE* f = openRegularStream(path, false, OFFLINE_MAX_FILE_BYTES, check);
    ctx->loadError = "the file cannot be read";
    if (!f) return false;
    std::vector<uint8_t> data(static_cast<size_t>(check.size));
    const bool ok = std::fread(data.data(), 1, data.size(), f) == data.size();
    std::fclose(f);
    return ok && LoadMemory(data.data(), data.size(), loadFlags, loadProfile);
}

bool OfflinePlayer::LoadMemory(const void* data, size_t size, uint32_t loadFlags,
                               Profile loadProfile) {
    // Allocates at least one byte so an empty module still has a non-null buffer; the copy is
    // skipped when size is 0.
    bytes.reset(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(bytes.get(), data, size);
    byteCount = size;
    flags = loadFlags;
    profile = loadProfile;
    return Reload();
}

bool OfflinePlayer::Reload() {
    ctx->stopAtEnd = (flags & XM_STOP_AT_END) ? 1 : 0;
    // Only a master volume of 0 becomes unity, so a volume already set survives reloads.
    if (ctx->masterVolume == 0) ctx->masterVolume = UNITY_VOLUME;
    // Drops any segment left over from earlier playback, so the next Render starts with a fresh
    // segment.
    segmentFrames = segmentUsed = 0;
    MemorySource source(bytes.get(), byteCount);
    return loadModule(*ctx, source, profile);
}

uint32_t OfflinePlayer::Render(int16_t* out, uint32_t frames) {
    uint32_t written = 0;
    while (written < frames) {
        if (segmentUsed == segmentFrames) {
            if (ctx->ended || !ctx->loaded) break;
            // At the song's end renderSegment returns fewer than SEGMENT_FRAMES, and only those
            // frames are handed out.
            segmentFrames = renderSegment(*ctx, segment);
            segmentUsed = 0;
            if (segmentFrames == 0) break;
        }
        const uint32_t n = std::min(frames - written, segmentFrames - segmentUsed);
        // Frames are interleaved left and right int16 values, 4 bytes each, so frame 3 starts at
        // out + 6.
        std::memcpy(out + 2 * written, segment + 2 * segmentUsed, n * 4);
        segmentUsed += n;
        written += n;
    }
    return written;
}

uint64_t OfflinePlayer::MeasureLength(uint64_t limit) {
    uint64_t frames = 0;
    SongState& song = ctx->song;
    while (ctx->loaded && frames < limit) {
        // Each tick sets framesLeft; adding it and zeroing it makes the next runTick begin a new
        // tick without mixing.
        runTick(*ctx);
        if (ctx->ended) break;
        frames += song.framesLeft;
        song.framesLeft = 0;
    }
    // The ticks above moved the song on, so the module is loaded again from the kept bytes to play
    // from its start.
    Reload();
    // The last tick can carry frames past limit.
    return std::min(frames, limit);
}

uint32_t OfflinePlayer::Position() const {
    return static_cast<uint32_t>(ctx->song.order) << 16 |
           static_cast<uint32_t>(ctx->song.row & 0xFFFF);
}

}  // namespace xm
