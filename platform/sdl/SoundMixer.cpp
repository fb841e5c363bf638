// Placeholder sound mixer until the PCM streamer lands: no channels.
#include "platform/sdl/SoundMixer.h"

bool soundStartAudio(int) { return true; }
int soundAdd(Sound*, float) { return -1; }
void soundRemove(int) {}
void soundSetVolume(float, int) {}
void soundShutdown() {}
