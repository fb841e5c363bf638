// TgaWriter: encodes pictures as the uncompressed true-colour TGA files our
// image loader reads (24 or 32 bits, stored bottom row first, BGR(A) bytes).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tgaw {

// A picture in memory: rows top first, bytes red, green, blue (, alpha).
struct Picture {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;        // 24 or 32
    std::vector<uint8_t> pixels;  // width * height * bitsPerPixel / 8 bytes

    Picture() = default;
    // A picture of the given size filled with zero bytes.
    Picture(int w, int h, int bits);
    // The first byte of pixel (x, y); no bounds check.
    uint8_t* At(int x, int y) { return &pixels[(size_t(y) * width + x) * (bitsPerPixel / 8)]; }
    const uint8_t* At(int x, int y) const {
        return &pixels[(size_t(y) * width + x) * (bitsPerPixel / 8)];
    }
};

// The file bytes of `picture`: an 18-byte header (ID length 0, type 2,
// bottom-left origin, 8 alpha bits for 32-bit pictures) and the rows bottom
// first in BGR(A) order, which the loader turns back into exactly `pixels`.
// Empty when the picture's size or depth cannot be stored.
std::vector<uint8_t> encodeTga(const Picture& picture);
// Writes encodeTga(picture) to `path`; false when the picture cannot be
// encoded or the file cannot be written completely.
bool writeTga(const Picture& picture, const std::string& path);

}  // namespace tgaw
