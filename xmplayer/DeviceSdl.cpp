// LoopDevice: the looping output buffer on an SDL audio device.
#include <SDL.h>

#include <cstring>

#include "xmplayer/Device.h"

namespace xm {

namespace {
// Frames per device callback (42.7 ms). SDL asks the sound server for about
// one period of buffer, so a short one underruns as soon as a busy machine
// is late to the audio thread, and every gap puts the music behind; two
// segments keep up far better there while the sound stays close to the
// picture. Closing an SDL device waits out about three periods (about 130
// ms); the callback only copies.
constexpr Uint16 DEVICE_FRAMES = SEGMENT_FRAMES * 2;
}  // namespace

std::atomic<int> LoopDevice::openCount{0};

bool LoopDevice::Open() {
    Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    holdsAudio = true;
    for (auto& word : buffer) word.store(0, std::memory_order_relaxed);
    playedBytes.store(0);

    SDL_AudioSpec want{};
    want.freq = OUTPUT_RATE;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = DEVICE_FRAMES;
    want.callback = PlayCallback;
    want.userdata = this;
    // Opened paused: nothing plays until Start.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) {
        Close();
        return false;
    }
    openCount.fetch_add(1);
    return true;
}

bool LoopDevice::Start() {
    if (device == 0) return false;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void LoopDevice::CloseDevice() {
    if (device != 0) {
        // Closing waits for a running callback and ends SDL's audio thread.
        SDL_CloseAudioDevice(device);
        device = 0;
        openCount.fetch_sub(1);
    }
}

void LoopDevice::Close() {
    CloseDevice();
    if (holdsAudio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        holdsAudio = false;
    }
}

uint32_t LoopDevice::PlayedBytes() const {
    return playedBytes.load(std::memory_order_acquire);
}

void LoopDevice::WriteSegment(uint32_t index, const int16_t* frames) {
    std::atomic<uint32_t>* segment = buffer + (index % SEGMENT_COUNT) * SEGMENT_FRAMES;
    for (int i = 0; i < SEGMENT_FRAMES; ++i) {
        uint32_t word;
        std::memcpy(&word, frames + 2 * i, 4);
        segment[i].store(word, std::memory_order_relaxed);
    }
    published.fetch_add(1, std::memory_order_release);
}

// SDL's audio thread: plays on from where the count stands, wrapping at the
// end of the buffer. The count moves only after the bytes are taken, so the
// output thread never rewrites a segment that is being read.
void LoopDevice::PlayCallback(void* self, uint8_t* stream, int length) {
    auto* loop = static_cast<LoopDevice*>(self);
    loop->published.load(std::memory_order_acquire);
    const uint32_t played = loop->playedBytes.load(std::memory_order_relaxed);
    uint32_t frame = (played / 4) % OUTPUT_BUFFER_FRAMES;
    const int frames = length / 4;
    for (int i = 0; i < frames; ++i) {
        const uint32_t word = loop->buffer[frame].load(std::memory_order_relaxed);
        std::memcpy(stream + 4 * i, &word, 4);
        frame = (frame + 1) % OUTPUT_BUFFER_FRAMES;
    }
    loop->playedBytes.store(played + static_cast<uint32_t>(frames) * 4, std::memory_order_release);
}

}  // namespace xm
