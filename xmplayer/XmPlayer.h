// XmPlayer: plays one XM module at a time in the background on the sound
// device (48 kHz, 16-bit stereo) from an output thread of its own.
// Every entry point is called from one controlling thread (the main thread).
#pragma once

#include <cstdint>

enum : uint32_t {
    XM_MEMORY = 1,         // source points at the module bytes, param is the size
    XM_FILE = 2,           // source is a file path (XM_MEMORY wins when both are set)
    XM_STOP_AT_END = 8,    // stop at the end of the song instead of restarting
    XM_START_PAUSED = 16,  // start with the output silent and the song held
};

// The rules a module plays by (README, "Two playback profiles").
enum XmProfile : uint32_t {
    XM_PROFILE_SHOW = 0,     // the show's own rules, for the music written for it
    XM_PROFILE_TRACKER = 1,  // as the trackers people compose in play it
};

// Stops any playback; then, if source is given, loads it and starts playing
// under the show's own rules. Without XM_MEMORY or XM_FILE, source names a data
// resource of the module `param` (0 = the running executable). Nonzero on
// success; 0 on failure or when source is null.
int xmPlay(const void* source, int32_t param, uint32_t flags);
// As xmPlay, with the module played under `profile`: XM_PROFILE_TRACKER for
// music a person brings (a greeting's own module).
int xmPlayWithProfile(const void* source, int32_t param, uint32_t flags, XmProfile profile);
// Jumps to `order` (or 0 when beyond the song) at the next row.
void xmSetOrder(uint32_t order);
// Master volume in 2 dB steps: 25 (or more) is unity, 0 is near silence.
void xmSetVolume(uint32_t level);
void xmPause();
void xmResume();
// High 16 bits: mean absolute left level; low 16 bits: the right.
uint32_t xmGetLevels();
// (order << 16) | row of the segment now being heard.
uint32_t xmGetPosition();
// Song time rendered so far, in milliseconds.
uint32_t xmGetTime();
// Sample frames (at 48 kHz) the device has played since the song started, as
// the output last looked (every few milliseconds): the position of the music
// being heard, on the output's own clock. Counts on modulo 2^30 frames
// (about 6.2 hours).
uint32_t xmGetPlayedFrames();
// Module title; empty before the first load and after a stop.
const char* xmGetTitle();
