// Fuzz target: any bytes as an Ogg sound resource, decoded as the streaming
// thread reads it, in uneven pieces, up to a bounded amount of sound.
#include <cstddef>
#include <cstdint>

#include "engine/Log.h"
#include "engine/resources/Sound.h"
#include "fuzz/FuzzFile.h"

namespace {

constexpr int32_t MAX_DECODED = 1 << 20;  // bytes of PCM decoded per input at most
constexpr int MAX_READS = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    logSetSink([](const char*) {});
    Sound sound;
    if (!sound.Load(fuzz::scratchFile(data, size, ".ogg"))) return 0;
    static char pcm[8192];
    const int32_t pieces[] = {4096, 8192, 3, 1000, 4};
    // A negative result (a hole in the stream) is read past, as the mixer does.
    int32_t total = 0;
    for (int k = 0; k < MAX_READS && total < MAX_DECODED; ++k) {
        const int32_t got = sound.Read(pcm, pieces[k % 5]);
        if (got > pieces[k % 5]) __builtin_trap();
        if (got == 0) break;
        if (got > 0) total += got;
    }
    return 0;
}
