// Ogg Vorbis fixtures encoded in memory with libvorbisenc.
#pragma once

#include <string>

// `frames` frames of a 16-bit stereo tone (440 Hz left, 660 Hz right, half
// scale) at `rate` Hz as the bytes of an Ogg Vorbis file; empty on failure.
std::string encodeOggTone(int frames, int rate);
