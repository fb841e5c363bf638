// TgaWriter: uncompressed 24/32-bit TGA encoding of in-memory pictures.
#include "tools/writers/TgaWriter.h"

#include "files/OutputFile.h"

namespace tgaw {

// Both sides must be positive or the pixel buffer is left empty; bits / 8 gives 3 bytes a pixel
// for 24 and 4 for 32.
Picture::Picture(int w, int h, int bits)
    : width(w),
      height(h),
      bitsPerPixel(bits),
      pixels(w > 0 && h > 0 ? size_t(w) * size_t(h) * size_t(bits / 8) : 0, 0) {}

std::vector<uint8_t> encodeTga(const Picture& picture) {
    const int w = picture.width;
    const int h = picture.height;
    const int bytes = picture.bitsPerPixel / 8;
    // TGA stores each side in 16 bits, so larger or non-positive sides yield no bytes.
    if (w <= 0 || h <= 0 || w > 65535 || h > 65535) return {};
    if (picture.bitsPerPixel != 24 && picture.bitsPerPixel != 32) return {};
    const size_t rowBytes = size_t(w) * bytes;
    // The buffer must hold exactly width * height pixels.
    if (picture.pixels.size() != rowBytes * h) return {};

    std::vector<uint8_t> out(18 + rowBytes * h, 0);
    out[2] = 2;  // uncompressed true-colour
    // The width and height are written little-endian; a width of 300 becomes 0x2C, 0x01.
    out[12] = uint8_t(w & 0xff);
    out[13] = uint8_t(w >> 8);
    out[14] = uint8_t(h & 0xff);
    out[15] = uint8_t(h >> 8);
    out[16] = uint8_t(picture.bitsPerPixel);
    // Bit 5 of the descriptor byte stays clear, so the origin is the bottom left, which is why
    // rows are written from the last one up.
    out[17] = bytes == 4 ? 8 : 0;  // alpha bits; origin bottom left

    // The file holds the bottom row first; the loader reverses the rows.
    uint8_t* dst = out.data() + 18;
    for (int y = h - 1; y >= 0; --y) {
        const uint8_t* src = picture.pixels.data() + rowBytes * y;
        for (int x = 0; x < w; ++x, src += bytes, dst += bytes) {
            // Red and blue swap places, so the pixel 10, 20, 30, 255 is stored as 30, 20, 10, 255.
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            if (bytes == 4) dst[3] = src[3];
        }
    }
    return out;
}

bool writeTga(const Picture& picture, const std::string& path) {
    const std::vector<uint8_t> bytes = encodeTga(picture);
    return !bytes.empty() && writers::saveFile(bytes, path);
}

}  // namespace tgaw
