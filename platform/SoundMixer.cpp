// The platform's sound mixer: eight channels of Sound resources summed into
// the WaveOut streamer's buffers, and the channel operations of SdlPlatform.
#include "platform/SoundMixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/resources/Sound.h"
#include "platform/WaveOut.h"

namespace {

// A channel: the sound it plays (null = free) and its volume (1.0 = full).
// The main thread sets both; the mixer reads them and frees a finished channel.
struct SoundChannel {
    std::atomic<Sound*> sound{nullptr};
    std::atomic<float> volume{0.0f};
};

int32_t readFromSound(Sound* sound, void* dest, int32_t size) {
    return sound->Read(dest, size);
}

// Declared before the streamer, so the streamer (and its thread) goes first
// at program end.
std::vector<int16_t> scratch;  // one channel's PCM; streaming thread while open
std::atomic<SoundReader> soundReader{readFromSound};
SoundChannel channels[SOUND_CHANNELS];
// Stopped again by its destructor at program end, a no-op when already closed.
WaveOut waveOut;

// The running sum, truncated towards zero and kept within 16 bits.
int16_t toSample(float value) {
    if (value <= -32768.0f) return -32768;
    if (value >= 32767.0f) return 32767;
    return static_cast<int16_t>(value);
}

// Fills `bytes` bytes of the scratch buffer from the sound. At the end of the
// sound the channel is freed; whatever was not delivered stays silent.
void readChannel(int channel, Sound* sound, int32_t bytes) {
    auto* dest = reinterpret_cast<uint8_t*>(scratch.data());
    SoundReader read = soundReader.load();
    int32_t got = 0;
    while (got < bytes) {
        int32_t result = read(sound, dest + got, bytes - got);
        if (result == 0) {
            // Freed only if the main thread has not meanwhile put another sound here.
            Sound* expected = sound;
            channels[channel].sound.compare_exchange_strong(expected, nullptr);
            break;
        }
        // A decoder error moves nothing: the rest of this buffer is silent and
        // the channel is read again for the next buffer.
        if (result < 0) break;
        got += std::min(result, bytes - got);
    }
    std::memset(dest + got, 0, static_cast<size_t>(bytes - got));
}

}  // namespace

void soundMix(int32_t* count, int16_t* out) {
    const int32_t n = *count;
    if (n <= 0) return;
    if (scratch.size() < static_cast<size_t>(n)) scratch.resize(static_cast<size_t>(n));
    std::memset(out, 0, static_cast<size_t>(n) * 2);

    // One look at the channels for the whole call, so a sound added meanwhile
    // cannot join the sum without being counted.
    Sound* sounds[SOUND_CHANNELS];
    int active = 0;
    for (int c = 0; c < SOUND_CHANNELS; ++c) {
        sounds[c] = channels[c].sound.load();
        if (sounds[c] != nullptr) ++active;
    }
    for (int c = 0; c < SOUND_CHANNELS; ++c) {
        if (sounds[c] == nullptr) continue;
        float volume = channels[c].volume.load();
        if (!std::isfinite(volume)) volume = 0.0f;  // NaN or infinity would poison the sum
        readChannel(c, sounds[c], n * 2);
        for (int32_t k = 0; k < n; ++k) {
            out[k] = toSample(static_cast<float>(out[k]) +
                              static_cast<float>(scratch[k]) * volume / static_cast<float>(active));
        }
    }
}

bool soundStartAudio(int sampleRate) {
    for (SoundChannel& channel : channels) channel.sound.store(nullptr);
    // A second start begins afresh at the new rate.
    waveOut.Stop();
    waveOut.ResetSettings();
    waveOut.sampleRate = sampleRate;
    waveOut.Open(nullptr, soundMix);
    return true;
}

int soundAdd(Sound* sound, float volume) {
    if (sound == nullptr) return -1;
    // One sound must never be read by two channels at once.
    for (SoundChannel& channel : channels) {
        if (channel.sound.load() == sound) return -1;
    }
    // Only this thread fills channels (the mixer only frees them), so a free
    // channel stays free until the sound is stored, after its volume.
    for (int c = 0; c < SOUND_CHANNELS; ++c) {
        if (channels[c].sound.load() != nullptr) continue;
        channels[c].volume.store(volume);
        channels[c].sound.store(sound);
        return c;
    }
    return -1;
}

void soundRemove(int channel) {
    if (channel >= 0 && channel < SOUND_CHANNELS) channels[channel].sound.store(nullptr);
}

void soundSetVolume(float volume, int channel) {
    if (channel >= 0 && channel < SOUND_CHANNELS) channels[channel].volume.store(volume);
}

void soundShutdown() {
    waveOut.Stop();
    std::vector<int16_t>().swap(scratch);
}

bool soundStreamerOpen() {
    return waveOut.open.load();
}

void soundSetReader(SoundReader reader) {
    soundReader.store(reader != nullptr ? reader : readFromSound);
}
