// LoopDevice: the sound device of the replayer, 48 kHz, 16-bit stereo,
// playing one 65,536-byte buffer in an endless loop and counting the bytes it
// has played: WinMM's waveOut with a looping header on Windows, an SDL audio
// device whose callback loops over the buffer elsewhere. In the browser the
// page's Web Audio worklet plays the segments in the order they are written,
// which is the loop's order, since a segment is rewritten only after it has
// been played.
#pragma once

#include <atomic>
#include <cstdint>

#include "xmplayer/Replayer.h"

namespace xm {

constexpr uint32_t OUTPUT_BUFFER_BYTES = SEGMENT_BYTES * SEGMENT_COUNT;  // 65,536 natively
constexpr uint32_t OUTPUT_BUFFER_FRAMES = OUTPUT_BUFFER_BYTES / 4;

class LoopDevice {
public:
    LoopDevice() = default;
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;
    ~LoopDevice() { Close(); }

    // Opens the default output, silent until Start; false when there is no
    // device. Controlling thread.
    bool Open();
    // Starts playing the buffer from byte 0; false when the device refuses
    // it. Controlling thread.
    bool Start();
    // Stops and closes the device (and lets go of SDL's audio subsystem);
    // nothing when closed. Controlling thread.
    void Close();
    // Stops and closes the device only (the subsystem is let go by the next
    // Close). Output thread, while the controlling thread leaves the device alone.
    void CloseDevice();
    bool IsOpen() const { return device != 0; }

    // Copies a rendered segment (SEGMENT_FRAMES frames, left then right) into
    // segment `index` of the buffer. Output thread (controlling thread before
    // Start).
    void WriteSegment(uint32_t index, const int16_t* frames);
    // Bytes played since Start; wraps at 2^32. Output thread.
    uint32_t PlayedBytes() const;

    // Devices open in this process (tests check that none is left behind).
    static int OpenCount() { return openCount.load(); }

private:
#ifdef _WIN32
    uintptr_t device = 0;    // the open HWAVEOUT
    void* header = nullptr;  // its WAVEHDR, prepared with the looping buffer
    // Read by the device while it plays, written by the output thread only
    // in the segment the device is not playing.
    int16_t buffer[OUTPUT_BUFFER_FRAMES * 2] = {};
#elif defined(__EMSCRIPTEN__)
    uint32_t device = 0;  // 1 while the page's sound output is open for us
#else
    static void PlayCallback(void* self, uint8_t* stream, int length);

    uint32_t device = 0;
    bool holdsAudio = false;  // this device took a reference on SDL's audio subsystem
    // One stereo frame per word; written by the output thread, read by the
    // device callback, so each word is atomic.
    std::atomic<uint32_t> buffer[OUTPUT_BUFFER_FRAMES] = {};
    std::atomic<uint32_t> playedBytes{0};
    // Segments written; its release/acquire pairs order the buffer words
    // between the output thread and the callback.
    std::atomic<uint32_t> published{0};
#endif
    static std::atomic<int> openCount;
};

}  // namespace xm
