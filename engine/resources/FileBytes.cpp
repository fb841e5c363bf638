// Whole-file reads for the resource loaders.
#include "engine/resources/FileBytes.h"

#include <cstdio>

namespace resources {

bool readFileBytes(const char* path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (path == nullptr) return false;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    // Read in chunks to the end, so the size read is the size there is,
    // whatever kind of file this is.
    uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        size_t got = std::fread(chunk, 1, sizeof chunk, file);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < sizeof chunk) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    if (!ok) bytes.clear();
    return ok;
}

}  // namespace resources
