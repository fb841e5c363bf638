// Offline rendering: loads a module from a file or memory and renders any
// number of frames into a buffer through renderSegment, without a device.
// Used by xmrender, the tests and the benchmarks. One thread per player.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "xmplayer/Replayer.h"

namespace xm {

// The largest module file LoadFile reads.
constexpr uint64_t OFFLINE_MAX_FILE_BYTES = uint64_t{256} << 20;

class OfflinePlayer {
public:
    OfflinePlayer();
    ~OfflinePlayer();

    // Loads a module from an .xm file to play under `profile`; `flags` takes
    // XM_STOP_AT_END. False when the file cannot be read or is not a module
    // this player can play.
    bool LoadFile(const char* path, uint32_t flags = 0, Profile profile = Profile::Show);
    // Loads a module from `size` bytes (copied); as LoadFile.
    bool LoadMemory(const void* data, size_t size, uint32_t flags = 0,
                    Profile profile = Profile::Show);
    // Makes the song end where it first comes back to a row already played.
    void SetStopAtLoop(bool stop) { ctx->stopAtLoop = stop; }

    // Renders up to `frames` stereo frames (left, right) into `out`; returns
    // the frames written, fewer only when the song has ended.
    uint32_t Render(int16_t* out, uint32_t frames);
    // Frames the song lasts until its end or loop point (as SetStopAtLoop
    // defines it), found by running the sequencer without mixing; capped at
    // `limit` frames. Reloads the module afterwards.
    uint64_t MeasureLength(uint64_t limit);

    // (order << 16) | row after the last tick run.
    uint32_t Position() const;
    // Song time rendered so far, in milliseconds.
    uint32_t PlayedTime() const { return ctx->playedTime.load(); }
    // True once the song has ended (stop at end or loop point).
    bool Ended() const { return ctx->ended.load() != 0; }
    bool Loaded() const { return ctx->loaded; }
    // Why the last load of a file that could be read failed, in a person's
    // words; empty after a success.
    const std::string& LoadError() const { return ctx->loadError; }

    Context& State() { return *ctx; }
    const Context& State() const { return *ctx; }

private:
    bool Reload();

    std::unique_ptr<Context> ctx;
    std::unique_ptr<uint8_t[]> bytes;  // the module file, kept for MeasureLength
    size_t byteCount = 0;
    uint32_t flags = 0;
    Profile profile = Profile::Show;
    int16_t segment[SEGMENT_FRAMES * 2] = {};
    uint32_t segmentFrames = 0;  // frames of `segment` holding song
    uint32_t segmentUsed = 0;    // frames of `segment` already handed out
};

}  // namespace xm
