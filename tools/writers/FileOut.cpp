// Saving a writer's bytes whole or not at all.
#include "tools/writers/FileOut.h"

#include <cstdio>

namespace writers {

bool saveFile(const std::vector<uint8_t>& bytes, const std::string& path) {
    // The bytes go to "<path>.part" first, and `path` is only touched by the rename after the
    // write and the close both succeed.
    const std::string temp = path + ".part";
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    // On any failure the temporary file is removed.
    if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace writers
