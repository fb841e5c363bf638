// ModuleSource: where the XM loader reads its bytes from (open, read, seek
// over a cursor), and MemorySource, the source over a byte array.
// Called on the thread that loads the module (the controlling thread).
#pragma once

#include <cstddef>
#include <cstdint>

namespace xm {

class ModuleSource {
public:
    virtual ~ModuleSource() = default;
    // Prepares the source for reading from position 0; false when it cannot be read.
    virtual bool Open() = 0;
    // Copies up to `count` bytes from the position into `dst` and returns the
    // number delivered; bytes of `dst` not delivered are set to 0. The position
    // advances by `count`.
    virtual uint32_t Read(void* dst, uint32_t count) = 0;
    // Moves the position to `value` (or position + `value` when `relative`);
    // refused (false, position kept) when the result is negative or beyond Size().
    virtual bool Seek(int64_t value, bool relative) = 0;
    // Bytes the source holds (a file source reports the file's real length).
    virtual uint32_t Size() const = 0;
    // Current read position.
    virtual uint32_t Position() const = 0;
    // Releases what Open() took (the file handle); the source may be opened again.
    virtual void Close() {}
};

// A source over `size` bytes at `base`; the bytes must outlive the source.
class MemorySource : public ModuleSource {
public:
    MemorySource(const void* base, size_t size);
    bool Open() override;
    uint32_t Read(void* dst, uint32_t count) override;
    bool Seek(int64_t value, bool relative) override;
    uint32_t Size() const override { return size; }
    uint32_t Position() const override { return position; }

private:
    const uint8_t* base;
    uint32_t size;
    uint32_t position = 0;
};

}  // namespace xm
