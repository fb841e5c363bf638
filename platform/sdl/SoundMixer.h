// The platform's sound mixer: up to eight Sound resources mixed into one
// 16-bit stereo stream and played through the WaveOut PCM streamer.
// SdlPlatform's audio operations forward here. Main thread unless stated.
#pragma once

class Sound;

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
