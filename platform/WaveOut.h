// WaveOut: the PCM streamer. A ring of buffers is queued on the sound device,
// which plays them in order and marks each one done; a streaming thread
// refills the done buffers from a sample supplier. The ring, the refill and
// the start and stop protocol are shared; the device layer is WinMM's
// waveOut on Windows and an SDL audio device elsewhere.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

// Writes samples: on entry *count is the number of 16-bit values wanted at
// `samples`; the supplier writes 1..*count of them and sets *count to the
// number written. Streaming thread.
using SampleSupplier = void (*)(int32_t* count, int16_t* samples);

constexpr int32_t WAVE_MAX_BUFFERS = 8;
constexpr uint32_t WAVE_COUNTER_MASK = 0x7FFFFF;  // position counters keep 23 bits

// One ring entry: its data and whether the device has finished it.
struct WaveBuffer {
    std::unique_ptr<uint8_t[]> data;  // bufferSize bytes while the streamer is open
#ifdef _WIN32
    void* header = nullptr;  // the device's WAVEHDR for this buffer; its done flag
#else
    // Handshake with the device callback: true when the device has finished
    // the buffer (or it was never queued), false while it is queued.
    std::atomic<bool> done{true};
#endif
    bool prepared = false;  // the device holds the buffer's header
};

// The streamer. Settings are read by Init; change them only while closed.
// Main thread unless stated.
class WaveOut {
public:
    int32_t sampleRate = 44100;             // frames per second
    uintptr_t device = 0;                   // the open device, 0 when closed
    uint32_t deviceId = 0;                  // which output to open: 0 = the default device
    int32_t bufferCount = 4;                // ring entries in use, 1..WAVE_MAX_BUFFERS
    int32_t bufferSize = 8192;              // bytes per buffer, a multiple of 4
    int32_t nextIndex = 0;                  // ring entry the next refill starts with
    std::atomic<uint32_t> writtenCount{0};  // 16-bit values handed to the device since Init
    int32_t interval = 20;                  // milliseconds between refills
    WaveBuffer ring[WAVE_MAX_BUFFERS];
    SampleSupplier supplier = nullptr;
    std::atomic<bool> open{false};         // device open and thread running
    std::atomic<bool> stopRequest{false};  // set by Stop, cleared by the thread as it ends

    WaveOut() = default;
    WaveOut(const WaveOut&) = delete;
    WaveOut& operator=(const WaveOut&) = delete;
    // Stops a streamer that is still open.
    ~WaveOut();

    // Puts every setting back to its default (the streamer must be closed).
    void ResetSettings();
    // Stores the supplier and calls Init. The window is not used.
    bool Open(void* window, SampleSupplier supplier);
    // Opens the device and starts streaming; true at once when already open,
    // false (logged) when the device cannot be opened.
    bool Init();
    // Stops streaming and closes the device; true at once (silently) when closed.
    bool Stop();
    // Init for true, Stop for false.
    bool SetPlaying(bool playing);
    // Sample frames the device has played since Init, low 23 bits; 0 when closed.
    uint32_t GetPlayedSamples() const;
    // 16-bit values handed to the device since Init, low 23 bits; 0 when closed.
    uint32_t GetWrittenSamples() const;
    // Logs "WaveOut Error: <message>". Any thread.
    void ReportError(const char* message) const;
    // Fills and queues every buffer the device has finished, in ring order,
    // starting at nextIndex. Streaming thread.
    void Refill();

private:
    std::thread streamThread;
#ifdef _WIN32
    bool queueFailing = false;  // the last Queue failed and was logged (streaming thread)
#endif

    void StreamThread();
    void FreeBuffers();

    // ---- The device layer (one implementation per system) ----
    // Opens the output at sampleRate, 16-bit stereo, not yet playing; false
    // when there is none.
    bool OpenDevice();
    // Lets the opened device play what gets queued.
    void StartDevice();
    // Whether the device has finished buffer i (or never had it).
    bool BufferDone(int32_t i) const;
    // Takes buffer i's header back from the device (logged on failure).
    void Unprepare(int32_t i);
    // Hands the freshly filled buffer i to the device; false when the device
    // refuses it, which leaves it done.
    bool Queue(int32_t i);
    // Stops playing and returns every queued buffer as done; false (logged)
    // when the device refuses.
    bool ResetDevice();
    // Closes the device; false (logged) when it refuses.
    bool CloseDevice();
    // Sample frames played since OpenDevice.
    uint32_t DevicePlayedFrames() const;
    // Raises the calling (streaming) thread's priority: null, or the name of
    // the call that was refused.
    static const char* RaisePriority();

#ifndef _WIN32
    // The device callback's cursor: ring entry and byte offset being played.
    // Audio callback thread while open; Init and Stop otherwise.
    int32_t playIndex = 0;
    int32_t playOffset = 0;
    std::atomic<uint32_t> playedFrames{0};
    static void PlayCallback(void* self, uint8_t* stream, int length);
#endif
};
