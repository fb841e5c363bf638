// FileSource: cached reads of a module file at absolute offsets (pread, or
// SetFilePointer and ReadFile on Windows).
#include "xmplayer/FileSource.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/RegularFile.h"

namespace xm {

namespace {
constexpr uint32_t BLOCK_MASK = ~(FILE_CACHE_BYTES - 1);
}

FileSource::FileSource(const char* path) : path(path != nullptr ? path : "") {}

FileSource::~FileSource() {
    Close();
}

bool FileSource::Open() {
    Close();
    position = 0;
    cacheStart = 1;
    cacheValid = 0;
    cacheFilled = false;
    uint64_t length = 0;
#ifdef _WIN32
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    descriptor = reinterpret_cast<intptr_t>(file);
    LARGE_INTEGER bytes{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &bytes)) {
        Close();
        return false;
    }
    length = static_cast<uint64_t>(bytes.QuadPart);
#else
    // Only a regular file, opened without waiting: a FIFO or a device in its
    // place fails the load at once instead of stopping the calling thread.
    FileCheck check;
    descriptor = openRegularFile(path.c_str(), UINT64_MAX, check);
    if (descriptor < 0) return false;
    length = check.size;
#endif
    size = static_cast<uint32_t>(std::min<uint64_t>(length, UINT32_MAX));
    return true;
}

void FileSource::Close() {
#ifdef _WIN32
    if (descriptor != -1) CloseHandle(reinterpret_cast<HANDLE>(descriptor));
#else
    closeFileDescriptor(static_cast<int>(descriptor));
#endif
    descriptor = -1;
}

uint32_t FileSource::ReadAt(uint32_t offset, void* dst, uint32_t count) {
    if (descriptor == -1) return 0;
    uint32_t got = 0;
    while (got < count) {
#ifdef _WIN32
        HANDLE file = reinterpret_cast<HANDLE>(descriptor);
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(offset) + got;
        DWORD n = 0;
        if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ||
            !ReadFile(file, static_cast<uint8_t*>(dst) + got, count - got, &n, nullptr) || n == 0) {
            break;
        }
#else
        ssize_t n = ::pread(static_cast<int>(descriptor), static_cast<uint8_t*>(dst) + got,
                            count - got, static_cast<off_t>(offset) + got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
#endif
        got += static_cast<uint32_t>(n);
    }
    return got;
}

uint32_t FileSource::Read(void* dst, uint32_t count) {
    auto* out = static_cast<uint8_t*>(dst);
    uint32_t delivered = 0;
    // The position cannot pass 4 GiB; bytes beyond read as 0.
    const uint32_t reachable = UINT32_MAX - position;
    if (count > reachable) {
        std::memset(out + reachable, 0, count - reachable);
        count = reachable;
    }
    while (count > 0) {
        // 1. Whatever lies in the cached block comes from the cache.
        const uint64_t offset = uint64_t{position} - cacheStart;
        if (cacheFilled && position >= cacheStart && offset < FILE_CACHE_BYTES) {
            const uint32_t n =
                std::min<uint32_t>(count, FILE_CACHE_BYTES - static_cast<uint32_t>(offset));
            std::memcpy(out, cache + offset, n);
            if (offset < cacheValid)
                delivered += std::min<uint32_t>(n, cacheValid - static_cast<uint32_t>(offset));
            position += n;
            out += n;
            count -= n;
            if (count == 0) break;
        }
        // 2. Whole blocks up to the block holding the last byte go straight
        // from the file to the destination.
        const uint32_t end = (position + count) & BLOCK_MASK;
        if (end > position) {
            const uint32_t n = end - position;
            const uint32_t got = ReadAt(position, out, n);
            std::memset(out + got, 0, n - got);
            delivered += got;
            position += n;
            out += n;
            count -= n;
            if (count == 0) break;
        }
        // 3. The block holding the rest goes into the cache.
        cacheStart = position & BLOCK_MASK;
        cacheValid = ReadAt(cacheStart, cache, FILE_CACHE_BYTES);
        cacheFilled = true;
        std::memset(cache + cacheValid, 0, FILE_CACHE_BYTES - cacheValid);
    }
    return delivered;
}

bool FileSource::Seek(int64_t value, bool relative) {
    const int64_t target = relative ? int64_t{position} + value : value;
    if (target < 0 || target > int64_t{size}) return false;
    position = static_cast<uint32_t>(target);
    return true;
}

}  // namespace xm
