// FileSource: a module source over a file, read through an 8,192-byte cache
// of the block at a multiple of 8,192 (reads that span whole blocks bypass it).
// Called on the thread that loads the module (the controlling thread).
#pragma once

#include <cstdint>
#include <string>

#include "xmplayer/Source.h"

namespace xm {

constexpr uint32_t FILE_CACHE_BYTES = 8192;

class FileSource : public ModuleSource {
public:
    explicit FileSource(const char* path);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // Opens the file; false when it cannot be opened or is no regular file
    // (a FIFO or a device is refused at once, never waited on). The cache
    // starts empty.
    bool Open() override;
    // Cached read; bytes past the end of the file read as 0.
    uint32_t Read(void* dst, uint32_t count) override;
    bool Seek(int64_t value, bool relative) override;
    uint32_t Size() const override { return size; }
    uint32_t Position() const override { return position; }
    void Close() override;

protected:
    // Reads up to `count` bytes of the file at `offset` into `dst`; the count
    // read (0 at the end or on an error). Every file access goes through here.
    virtual uint32_t ReadAt(uint32_t offset, void* dst, uint32_t count);

private:
    std::string path;
    intptr_t descriptor = -1;  // the open file (a HANDLE on Windows), -1 when closed
    uint32_t size = 0;
    uint32_t position = 0;
    uint32_t cacheStart = 1;   // first byte of the cached block
    bool cacheFilled = false;  // a block is cached (an empty cache holds nothing,
                               // not even for positions 1..8,192)
    uint32_t cacheValid = 0;   // bytes of the cached block inside the file
    uint8_t cache[FILE_CACHE_BYTES] = {};
};

}  // namespace xm
