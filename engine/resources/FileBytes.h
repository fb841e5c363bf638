// Opening and whole-file reads for the engine's file readers (the resource
// loaders and the configuration), and a bounds-checked little-endian reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace resources {

// The largest asset file a loader reads: far above what the demo's images and
// meshes need, far below what a sparse or runaway file could make it allocate.
constexpr uint64_t MAX_ASSET_BYTES = uint64_t{256} << 20;

// Opens `path` for reading when it is a regular file of at most `maxBytes`
// bytes, never waiting on a FIFO or a device; `size` gets its length. Any
// refusal other than a missing file is logged as "Error: PATH is a directory
// \n" (or another reason); the caller logs its own failure after it.
std::FILE* openFile(const char* path, bool text, uint64_t maxBytes, uint64_t* size = nullptr);

// Reads the whole file as raw bytes into `bytes` (opened as openFile does,
// with MAX_ASSET_BYTES); false when it cannot be opened or read.
bool readFileBytes(const char* path, std::vector<uint8_t>& bytes);

// Reads little-endian values from a byte span; every read checks the bounds
// first and fails (returning false) without reading past the end.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t Remaining() const { return size_ - pos_; }
    size_t Position() const { return pos_; }
    bool Skip(size_t n) {
        if (n > Remaining()) return false;
        pos_ += n;
        return true;
    }
    bool ReadU8(uint8_t& out) {
        if (Remaining() < 1) return false;
        out = data_[pos_++];
        return true;
    }
    bool ReadU16(uint16_t& out) {
        if (Remaining() < 2) return false;
        out = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool ReadI32(int32_t& out) {
        if (Remaining() < 4) return false;
        uint32_t u = static_cast<uint32_t>(data_[pos_]) |
                     (static_cast<uint32_t>(data_[pos_ + 1]) << 8) |
                     (static_cast<uint32_t>(data_[pos_ + 2]) << 16) |
                     (static_cast<uint32_t>(data_[pos_ + 3]) << 24);
        out = static_cast<int32_t>(u);
        pos_ += 4;
        return true;
    }
    bool ReadF32(float& out) {
        int32_t bits;
        if (!ReadI32(bits)) return false;
        std::memcpy(&out, &bits, sizeof out);
        return true;
    }
    // A pointer to the next n bytes, or null when fewer remain.
    const uint8_t* Take(size_t n) {
        if (n > Remaining()) return nullptr;
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace resources
