// The platform's sound mixer: up to eight Sound resources mixed into one
// 16-bit stereo stream and played through the WaveOut PCM streamer.
// SdlPlatform's audio operations forward here. Main thread unless stated.
#pragma once

#include <cstdint>

class Sound;

constexpr int SOUND_CHANNELS = 8;

// Opens the streamer at `sampleRate`; always true (a closed streamer when
// there is no audio device).
bool soundStartAudio(int sampleRate);
// Puts the sound on a free channel at `volume`: 0..7, or -1 when all are busy.
int soundAdd(Sound* sound, float volume);
// Frees the channel.
void soundRemove(int channel);
// Sets a channel's volume.
void soundSetVolume(float volume, int channel);
// Stops the streamer and frees the mixer's buffers (CloseWindow / destruction).
void soundShutdown();

// True while the streamer plays (StartAudio found a device).
bool soundStreamerOpen();
// The streamer's supplier: mixes the channels into `count` 16-bit values at
// `out` and leaves *count unchanged (the whole request is always filled).
// Streaming thread.
void soundMix(int32_t* count, int16_t* out);
// How the mixer reads a sound's PCM bytes: the count written, 0 at the end,
// negative on a decoder error (Sound::Read by default; tests put in fakes).
using SoundReader = int32_t (*)(Sound* sound, void* dest, int32_t size);
// Replaces the reader; null restores Sound::Read. Only while no stream plays.
void soundSetReader(SoundReader reader);
