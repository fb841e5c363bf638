// Sound: an Ogg Vorbis file decoded on demand through libvorbisfile.
#include "engine/resources/Sound.h"

#include <cstdint>

#include "engine/resources/FileBytes.h"

Sound::Sound() {
    kind = RES_SOUND;
}

// A copy is an empty sound: the decoder state belongs to one file only.
Sound::Sound(const Sound& other) : Resource(other) {
    kind = RES_SOUND;
}

Sound::~Sound() {
    if (streamOpen) {
        ov_clear(&stream);  // closes the file as well
    } else if (file != nullptr) {
        std::fclose(file);
    }
}

bool Sound::Load(const char* path) {
    if (path == nullptr || file != nullptr) return false;
    // Decoded as it plays, so no size limit; but only a regular file.
    file = resources::openFile(path, false, UINT64_MAX);
    if (file == nullptr) return false;
    // On success the decoder takes the file over; on failure it leaves the
    // file to us and the state cleared, so Read reports an error.
    streamOpen = ov_open(file, &stream, nullptr, 0) == 0;
    info = streamOpen ? ov_info(&stream, -1) : nullptr;
    return true;
}

int32_t Sound::Read(void* dest, int32_t size) {
    if (!streamOpen || dest == nullptr || size <= 0) return OV_EINVAL;
    return static_cast<int32_t>(
        ov_read(&stream, static_cast<char*>(dest), size, 0, 2, 1, &section));
}
