// Sound: an Ogg Vorbis file opened for streaming decode; the platform's
// mixer pulls 16-bit PCM from it through Read on the streaming thread.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/resources/Resource.h"

// The decoder: libvorbisfile where the system packages it (Linux), stb_vorbis
// compiled into the program elsewhere (Windows, the browser). Both report the stream's
// format as `channels` and `rate`.
#ifdef DIVIZEV_STB_VORBIS
struct stb_vorbis;
struct SoundInfo {
    int channels;
    long rate;
};
#else
#include <vorbis/vorbisfile.h>
using SoundInfo = vorbis_info;
#endif

class Sound : public Resource {
public:
    FILE* file = nullptr;       // handed to the decoder once the stream is open
    SoundInfo* info = nullptr;  // channels and rate of the current logical stream
#ifdef DIVIZEV_STB_VORBIS
    stb_vorbis* stream = nullptr;
    SoundInfo format{};
#else
    OggVorbis_File stream{};
#endif
    int32_t section = 0;

    Sound();
    Sound(const Sound& other);  // an empty sound: no file, no stream
    Sound& operator=(const Sound&) = delete;
    ~Sound() override;

    // Opens the file and the decoder on it; true when the file could be
    // opened, also when it holds no Ogg Vorbis stream (then `info` stays null
    // and every Read fails). Main thread.
    bool Load(const char* path) override;
    // Decodes up to `size` bytes of 16-bit little-endian PCM into dest: the
    // count written, 0 at the end of the stream, or a negative error code
    // (also without an open stream, and for a size below one sample frame).
    // Called by the PCM streaming thread.
    int32_t Read(void* dest, int32_t size);

private:
#ifndef DIVIZEV_STB_VORBIS
    bool streamOpen = false;  // the decoder owns `file` and must be cleared
#endif
};
