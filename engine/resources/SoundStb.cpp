// Sound: an Ogg Vorbis file decoded on demand through stb_vorbis, for systems
// without a packaged libvorbisfile. Same contract as the libvorbisfile build.
#include "engine/resources/Sound.h"
#include "stb_vorbis.h"

namespace {
constexpr int32_t READ_ERROR = -131;  // the value libvorbisfile calls OV_EINVAL
}

Sound::Sound() {
    kind = RES_SOUND;
}

// A copy is an empty sound: the decoder state belongs to one file only.
Sound::Sound(const Sound& other) : Resource(other) {
    kind = RES_SOUND;
}

Sound::~Sound() {
    if (stream != nullptr) {
        stb_vorbis_close(stream);  // closes the file as well
    } else if (file != nullptr) {
        std::fclose(file);
    }
}

bool Sound::Load(const char* path) {
    if (path == nullptr || file != nullptr) return false;
    file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    // On success the decoder owns the file; otherwise the file stays ours and
    // every Read reports an error.
    int error = 0;
    stream = stb_vorbis_open_file(file, 1, &error, nullptr);
    if (stream != nullptr) {
        const stb_vorbis_info about = stb_vorbis_get_info(stream);
        format.channels = about.channels;
        format.rate = static_cast<long>(about.sample_rate);
        info = &format;
    }
    return true;
}

int32_t Sound::Read(void* dest, int32_t size) {
    if (stream == nullptr || dest == nullptr || format.channels <= 0) return READ_ERROR;
    const int32_t frameBytes = 2 * format.channels;
    if (size < frameBytes) return READ_ERROR;
    // Whole frames only, so the stream never splits a frame between two reads.
    const int frames =
        stb_vorbis_get_samples_short_interleaved(stream, format.channels, static_cast<short*>(dest),
                                                 size / 2 / format.channels * format.channels);
    return frames * frameBytes;
}
