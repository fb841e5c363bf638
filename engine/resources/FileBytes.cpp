// Opening and whole-file reads for the engine's file readers.
#include "engine/resources/FileBytes.h"

#include <cerrno>

#include "engine/Log.h"
#include "files/RegularFile.h"

namespace resources {

std::FILE* openFile(const char* path, bool text, uint64_t maxBytes, uint64_t* size) {
    FileCheck check;
    std::FILE* file = openRegularStream(path, text, maxBytes, check);
    if (file == nullptr) {
        // A missing file is the callers' own, long-standing message; anything
        // else at the path gets a line saying what it is.
        const bool missing = check.problem == FileCheck::CANNOT_OPEN && check.error == ENOENT;
        if (!missing && path != nullptr) {
            logMessage("Error: %s %s \n", path, describeFileProblem(check).c_str());
        }
        return nullptr;
    }
    if (size != nullptr) *size = check.size;
    return file;
}

bool readFileBytes(const char* path, std::vector<uint8_t>& bytes) {
    bytes.clear();
    uint64_t size = 0;
    std::FILE* file = openFile(path, false, MAX_ASSET_BYTES, &size);
    if (file == nullptr) return false;
    // The size is known and bounded before anything is allocated; a file that
    // shrinks meanwhile yields what it still holds, one that grows is cut.
    bytes.resize(static_cast<size_t>(size));
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    bytes.resize(ok ? got : 0);
    return ok;
}

}  // namespace resources
