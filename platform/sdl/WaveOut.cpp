// WaveOut: ring of PCM buffers on an SDL audio device, the device callback that
// plays them, and the streaming thread that refills them.
#include "platform/sdl/WaveOut.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "engine/Log.h"

namespace {
constexpr int BYTES_PER_FRAME = 4;      // 16-bit stereo
constexpr Uint16 DEVICE_FRAMES = 1024;  // frames per device callback
std::atomic<bool> priorityRefusalLogged{false};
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
    return playedFrames.load() & WAVE_COUNTER_MASK;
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

    if (sampleRate <= 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ReportError("waveOutOpen() failed");
        return false;
    }
    const char* name = nullptr;  // 0 is the default device
    if (deviceId > 0) {
        name = SDL_GetAudioDeviceName(static_cast<int>(deviceId) - 1, 0);
    }
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = DEVICE_FRAMES;
    want.callback = PlayCallback;
    want.userdata = this;
    if (deviceId == 0 || name != nullptr) {
        device = SDL_OpenAudioDevice(name, 0, &want, nullptr, 0);
    }
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ReportError("waveOutOpen() failed");
        return false;
    }

    nextIndex = 0;
    writtenCount.store(0);
    playIndex = 0;
    playOffset = 0;
    playedFrames.store(0);
    // Every entry starts out done, so the first refill fills the whole ring.
    for (int32_t i = 0; i < bufferCount; ++i) {
        ring[i].data = std::make_unique<uint8_t[]>(bufferSize);
        ring[i].done.store(true);
        ring[i].prepared = false;
    }

    stopRequest.store(false);
    try {
        streamThread = std::thread(&WaveOut::StreamThread, this);
    } catch (const std::system_error&) {
        SDL_CloseAudioDevice(device);
        device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        FreeBuffers();
        ReportError("thread start failed");
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    open.store(true);
    return true;
}

bool WaveOut::Stop() {
    if (!open.load()) return true;
    logMessage("WaveOut Stop\n");

    // The thread acknowledges by clearing the request as its last act.
    stopRequest.store(true);
    while (stopRequest.load()) SDL_Delay(static_cast<Uint32>(interval));
    streamThread.join();

    // Reset: once paused the callback no longer runs, and every queued buffer
    // counts as returned.
    SDL_PauseAudioDevice(device, 1);
    for (int32_t i = 0; i < bufferCount; ++i) {
        ring[i].done.store(true);
        ring[i].prepared = false;
    }
    SDL_CloseAudioDevice(device);
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
    if (SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH) != 0 &&
        !priorityRefusalLogged.exchange(true)) {
        ReportError("SDL_SetThreadPriority() failed");
    }
    while (!stopRequest.load()) {
        Refill();
        SDL_Delay(static_cast<Uint32>(interval));
    }
    stopRequest.store(false);
}

void WaveOut::Refill() {
    const int32_t values = bufferSize / 2;
    int32_t index = nextIndex;
    while (ring[index].done.load(std::memory_order_acquire)) {
        WaveBuffer& buffer = ring[index];
        buffer.prepared = false;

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
        writtenCount.fetch_add(static_cast<uint32_t>(values));

        // Queue it: the callback plays it once done is clear.
        buffer.prepared = true;
        buffer.done.store(false, std::memory_order_release);
        index = (index + 1) % bufferCount;
    }
    nextIndex = index;
}

// ---------------------------------------------------------------------------
// Device callback (SDL's audio thread)

void WaveOut::PlayCallback(void* self, uint8_t* stream, int length) {
    auto* out = static_cast<WaveOut*>(self);
    int filled = 0;
    while (filled < length) {
        WaveBuffer& buffer = out->ring[out->playIndex];
        if (buffer.done.load(std::memory_order_acquire)) break;  // nothing queued
        const int count = std::min(length - filled, out->bufferSize - out->playOffset);
        std::memcpy(stream + filled, buffer.data.get() + out->playOffset,
                    static_cast<size_t>(count));
        filled += count;
        out->playOffset += count;
        if (out->playOffset == out->bufferSize) {
            out->playOffset = 0;
            buffer.done.store(true, std::memory_order_release);
            out->playIndex = (out->playIndex + 1) % out->bufferCount;
        }
    }
    // A late refill leaves a gap of silence; the position counts played data only.
    if (filled < length) std::memset(stream + filled, 0, static_cast<size_t>(length - filled));
    out->playedFrames.fetch_add(static_cast<uint32_t>(filled / BYTES_PER_FRAME));
}
