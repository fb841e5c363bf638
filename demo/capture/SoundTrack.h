// The capture's sound track: what the sound device would have played, as
// raw 16-bit little-endian stereo at 48 kHz.
#pragma once

#include <cstdint>
#include <string>

constexpr int32_t CAPTURE_AUDIO_RATE = 48000;  // the replayer's output format

// Writes `total` sample frames to `fd`: silence up to `musicStart`, then the
// demo's module as the replayer renders it (looping at its restart position,
// as the demo plays it). False with a message when the descriptor takes no more.
bool writeSoundTrack(int fd, uint64_t total, uint64_t musicStart, std::string& error);
