// TempDir: a directory of a random, unused name under the system's temporary
// directory.
#include "tests/support/TempDir.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

TempDir::TempDir() {
    std::error_code error;
    const std::filesystem::path base = std::filesystem::temp_directory_path(error);
    // Without a temporary directory path_ stays empty, and the destructor then removes nothing.
    if (error) return;
    std::random_device entropy;
    // Two random_device draws, one shifted up 32 bits, fill the 64-bit seed.
    std::mt19937_64 pick((static_cast<uint64_t>(entropy()) << 32) ^ entropy());
    // create_directory is false for a name that exists: try another.
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[32];
        // The low 48 bits print as exactly 12 hex digits: a pick of 42 gives
        // divizev-test-00000000002a.
        std::snprintf(name, sizeof name, "divizev-test-%012llx",
                      static_cast<unsigned long long>(pick() & 0xFFFFFFFFFFFFull));
        const std::filesystem::path candidate = base / name;
        if (std::filesystem::create_directory(candidate, error)) {
            // generic_string uses forward slashes, matching the separator File joins with.
            path_ = candidate.generic_string();
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Removes the directory with everything written into it; the error code keeps remove_all from
    // throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
    const std::string full = File(name);
    std::FILE* file = std::fopen(full.c_str(), "wb");
    // When the file cannot be opened nothing is written, but the full path is still returned.
    if (file != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return full;
}
