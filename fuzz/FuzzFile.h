// The file-reading loaders take paths: each input is written to one scratch
// file per process (in memory where /dev/shm exists) and read back from there.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// Writes `size` bytes to this process's scratch file ending in `extension`
// (".bmesh", ".tga", ...) and returns its path; aborts when it cannot.
inline const char* scratchFile(const uint8_t* data, size_t size, const char* extension) {
    static std::string path;
    if (path.empty()) {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
        path = std::string(dir ? dir : "/tmp") + "/divizev-fuzz-" + std::to_string(getpid()) +
               extension;
        static const std::string* remove = &path;
        std::atexit([] { std::remove(remove->c_str()); });
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
        std::perror(path.c_str());
        std::abort();
    }
    return path.c_str();
}

}  // namespace fuzz
