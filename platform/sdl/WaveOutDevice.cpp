// The PCM streamer's device layer on SDL: an audio device whose callback
// plays the queued ring buffers in order and marks each one done.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/WaveOut.h"

namespace {
constexpr int BYTES_PER_FRAME = 4;      // 16-bit stereo
constexpr Uint16 DEVICE_FRAMES = 1024;  // frames per device callback
}  // namespace

bool WaveOut::OpenDevice() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    const char* name = nullptr;  // 0 is the default device
    if (deviceId > 0) name = SDL_GetAudioDeviceName(static_cast<int>(deviceId) - 1, 0);
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = DEVICE_FRAMES;
    want.callback = PlayCallback;
    want.userdata = this;
    device = 0;
    if (deviceId == 0 || name != nullptr) device = SDL_OpenAudioDevice(name, 0, &want, nullptr, 0);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    playIndex = 0;
    playOffset = 0;
    playedFrames.store(0);
    for (WaveBuffer& buffer : ring) buffer.done.store(true);
    return true;
}

void WaveOut::StartDevice() {
    SDL_PauseAudioDevice(static_cast<SDL_AudioDeviceID>(device), 0);
}

bool WaveOut::BufferDone(int32_t i) const {
    return ring[i].done.load(std::memory_order_acquire);
}

void WaveOut::Unprepare(int32_t i) {
    ring[i].prepared = false;
}

// The callback plays it once done is clear.
bool WaveOut::Queue(int32_t i) {
    ring[i].prepared = true;
    ring[i].done.store(false, std::memory_order_release);
    return true;
}

// Once paused the callback no longer runs, and every queued buffer counts as
// returned.
bool WaveOut::ResetDevice() {
    SDL_PauseAudioDevice(static_cast<SDL_AudioDeviceID>(device), 1);
    for (WaveBuffer& buffer : ring) buffer.done.store(true);
    return true;
}

bool WaveOut::CloseDevice() {
    if (device != 0) {
        SDL_CloseAudioDevice(static_cast<SDL_AudioDeviceID>(device));
        device = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return true;
}

uint32_t WaveOut::DevicePlayedFrames() const {
    return playedFrames.load();
}

const char* WaveOut::RaisePriority() {
    return SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH) == 0 ? nullptr
                                                                : "SDL_SetThreadPriority() failed";
}

// SDL's audio thread.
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
