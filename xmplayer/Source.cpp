// MemorySource: a module source over a byte array in memory.
#include "xmplayer/Source.h"

#include <algorithm>
#include <cstring>

namespace xm {

// Sizes above UINT32_MAX are clamped, so bytes past that point cannot be read.
MemorySource::MemorySource(const void* base, size_t size)
    : base(static_cast<const uint8_t*>(base)),
      size(static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX))) {}

bool MemorySource::Open() {
    position = 0;
    // A null base is accepted only for an empty source.
    return base != nullptr || size == 0;
}

uint32_t MemorySource::Read(void* dst, uint32_t count) {
    uint32_t delivered = 0;
    if (position < size) {
        delivered = std::min(count, size - position);
        std::memcpy(dst, base + position, delivered);
    }
    // With size 10, position 8 and count 4: 2 bytes are copied, 2 are zeroed and the position
    // becomes 12.
    if (delivered < count)
        std::memset(static_cast<uint8_t*>(dst) + delivered, 0, count - delivered);
    const uint64_t next = uint64_t{position} + count;
    // The position saturates rather than wraps, so later reads past the end deliver nothing.
    position = static_cast<uint32_t>(std::min<uint64_t>(next, UINT32_MAX));
    return delivered;
}

bool MemorySource::Seek(int64_t value, bool relative) {
    const int64_t target = relative ? int64_t{position} + value : value;
    // The target may equal the size, which leaves the position at the end.
    if (target < 0 || target > int64_t{size}) return false;
    position = static_cast<uint32_t>(target);
    return true;
}

}  // namespace xm
