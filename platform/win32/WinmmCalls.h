// WinMM's waveOut calls behind one table, with WinMM's own signatures
// (handles, headers, formats and times as void*). The sound outputs on
// Windows (the platform's PCM streamer and the replayer's looping device)
// call WinMM only through it, so tests can put a scripted device in its
// place.
#pragma once

struct WinmmCalls {
    unsigned (*open)(void** handle, unsigned id, const void* format);
    unsigned (*prepare)(void* handle, void* header, unsigned size);
    unsigned (*unprepare)(void* handle, void* header, unsigned size);
    unsigned (*write)(void* handle, void* header, unsigned size);
    unsigned (*reset)(void* handle);
    unsigned (*close)(void* handle);
    unsigned (*position)(void* handle, void* time, unsigned size);
};

// The calls in use: WinMM's own unless replaced.
const WinmmCalls& winmm();

// Replaces the calls; null restores WinMM's. Only while no device is open.
void winmmSetCalls(const WinmmCalls* calls);
