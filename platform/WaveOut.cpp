// WaveOut: the ring of PCM buffers, its start and stop protocol and the
// streaming thread that refills it, over the device layer of the system.
#include "platform/WaveOut.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <system_error>

#include "engine/Log.h"

namespace {
constexpr int BYTES_PER_FRAME = 4;  // 16-bit stereo
constexpr int STOP_POLL_MS = 20;    // between checks for returned buffers
std::atomic<bool> priorityRefusalLogged{false};

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
}  // namespace

WaveOut::~WaveOut() {
    Stop();
}

void WaveOut::ResetSettings() {
    sampleRate = 44100;
    deviceId = 0;
    bufferCount = 4;
    bufferSize = 8192;
    interval = 20;
}

bool WaveOut::Open(void*, SampleSupplier newSupplier) {
    supplier = newSupplier;
    return Init();
}

bool WaveOut::SetPlaying(bool playing) {
    return playing ? Init() : Stop();
}

void WaveOut::ReportError(const char* message) const {
    logMessage("WaveOut Error: %s\n", message);
}

uint32_t WaveOut::GetPlayedSamples() const {
    if (!open.load()) return 0;
    return DevicePlayedFrames() & WAVE_COUNTER_MASK;
}

uint32_t WaveOut::GetWrittenSamples() const {
    if (!open.load()) return 0;
    return writtenCount.load() & WAVE_COUNTER_MASK;
}

// ---------------------------------------------------------------------------
// Start and stop

bool WaveOut::Init() {
    if (open.load()) return true;
    logMessage("WaveOut Init\n");

    // Settings outside what the ring can hold are brought into range.
    bufferCount = std::clamp(bufferCount, 1, WAVE_MAX_BUFFERS);
    bufferSize = std::max(bufferSize / BYTES_PER_FRAME, 1) * BYTES_PER_FRAME;
    interval = std::max(interval, 1);

    if (sampleRate <= 0 || !OpenDevice()) {
        ReportError("waveOutOpen() failed");
        return false;
    }

    nextIndex = 0;
    writtenCount.store(0);
#ifdef _WIN32
    queueFailing = false;
#endif
    // Every entry starts out done, so the first refill fills the whole ring.
    for (int32_t i = 0; i < bufferCount; ++i) {
        ring[i].data = std::make_unique<uint8_t[]>(bufferSize);
        ring[i].prepared = false;
    }

    stopRequest.store(false);
    try {
        streamThread = std::thread(&WaveOut::StreamThread, this);
    } catch (const std::system_error&) {
        CloseDevice();
        FreeBuffers();
        ReportError("thread start failed");
        return false;
    }
    StartDevice();
    open.store(true);
    return true;
}

bool WaveOut::Stop() {
    if (!open.load()) return true;
    logMessage("WaveOut Stop\n");

    // The thread acknowledges by clearing the request as its last act. After
    // a stop that the device refused, no thread is left to wait for.
    if (streamThread.joinable()) {
        stopRequest.store(true);
        while (stopRequest.load()) sleepMs(interval);
        streamThread.join();
    }

    // A device that will not reset or close keeps the streamer open with its
    // buffers, which it may still be reading.
    if (!ResetDevice()) return false;
    for (int32_t i = 0; i < bufferCount; ++i) {
        while (!BufferDone(i)) sleepMs(STOP_POLL_MS);
    }
    for (int32_t i = 0; i < bufferCount; ++i) {
        if (ring[i].prepared) Unprepare(i);
    }
    if (!CloseDevice()) return false;
    FreeBuffers();
    open.store(false);
    return true;
}

void WaveOut::FreeBuffers() {
    for (WaveBuffer& buffer : ring) buffer.data.reset();
}

// ---------------------------------------------------------------------------
// Streaming thread

void WaveOut::StreamThread() {
    const char* refused = RaisePriority();
    if (refused != nullptr && !priorityRefusalLogged.exchange(true)) ReportError(refused);
    while (!stopRequest.load()) {
        Refill();
        sleepMs(interval);
    }
    stopRequest.store(false);
}

void WaveOut::Refill() {
    const int32_t values = bufferSize / 2;
    int32_t index = nextIndex;
    while (BufferDone(index)) {
        WaveBuffer& buffer = ring[index];
        if (buffer.prepared) Unprepare(index);

        auto* samples = reinterpret_cast<int16_t*>(buffer.data.get());
        int32_t remaining = values;
        while (remaining > 0) {
            int32_t count = remaining;
            if (supplier != nullptr) supplier(&count, samples);
            // A supplier that writes nothing (or claims more than asked) would
            // stall or overrun the buffer: the rest becomes silence.
            if (supplier == nullptr || count < 1 || count > remaining) {
                std::memset(samples, 0, static_cast<size_t>(remaining) * 2);
                count = remaining;
            }
            samples += count;
            remaining -= count;
        }
        // A device that refuses the buffer leaves it done: this pass ends
        // here, and the next one fills and offers the same entry again.
        if (!Queue(index)) break;
        writtenCount.fetch_add(static_cast<uint32_t>(values));
        index = (index + 1) % bufferCount;
    }
    nextIndex = index;
}
