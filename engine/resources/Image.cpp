// Image: the pixel store and the TGA loader (uncompressed true-colour,
// 24 or 32 bits per pixel).
#include "engine/resources/Image.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "engine/Log.h"
#include "engine/resources/FileBytes.h"

namespace {

constexpr size_t TGA_HEADER_BYTES = 18;
constexpr uint8_t TGA_TRUE_COLOUR = 2;
// Header byte 0 (the ID length) equal to this keeps the file's row and
// byte order unchanged.
constexpr uint8_t TGA_NO_CONVERSION = 1;

// Puts row 0 last and turns blue-green-red(-alpha) into red-green-blue(-alpha).
void convertFileOrder(uint8_t* pixels, int32_t w, int32_t h, int32_t bytesPerPixel) {
    const size_t rowBytes = static_cast<size_t>(w) * static_cast<size_t>(bytesPerPixel);
    std::vector<uint8_t> row(rowBytes);
    for (int32_t i = 0; i < h / 2; ++i) {
        uint8_t* top = pixels + static_cast<size_t>(i) * rowBytes;
        uint8_t* bottom = pixels + static_cast<size_t>(h - 1 - i) * rowBytes;
        std::memcpy(row.data(), top, rowBytes);
        std::memcpy(top, bottom, rowBytes);
        std::memcpy(bottom, row.data(), rowBytes);
    }
    const size_t total = rowBytes * static_cast<size_t>(h);
    for (size_t p = 0; p + 2 < total; p += static_cast<size_t>(bytesPerPixel)) {
        std::swap(pixels[p], pixels[p + 2]);
    }
}

}  // namespace

Image::Image() {
    kind = RES_IMAGE;
}

Image::Image(int32_t w, int32_t h, int32_t bits) {
    kind = RES_IMAGE;
    SetSize(w, h, bits);
}

Image::Image(const Image& other) : Resource(other) {
    kind = RES_IMAGE;
    SetSize(other.width, other.height, other.bitsPerPixel);
    if (other.pixels != nullptr && AllocatePixels() != nullptr) {
        std::memcpy(pixels, other.pixels,
                    static_cast<size_t>(width) * static_cast<size_t>(height) *
                        static_cast<size_t>(bytesPerPixel));
    }
    textureId = 0;
}

Image::~Image() {
    delete[] pixels;
}

void Image::SetSize(int32_t w, int32_t h, int32_t bits) {
    width = w;
    height = h;
    bitsPerPixel = bits;
    bytesPerPixel = bits / 8;
}

uint8_t* Image::AllocatePixels() {
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0 || bytesPerPixel <= 0) return nullptr;
    delete[] pixels;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) *
                         static_cast<size_t>(bytesPerPixel);
    pixels = new (std::nothrow) uint8_t[bytes]();
    return pixels;
}

bool Image::Load(const char* path) {
    std::vector<uint8_t> bytes;
    const bool opened = resources::readFileBytes(path, bytes);
    resources::ByteReader reader(bytes.data(), bytes.size());

    // Bytes 1 to 4: no colour map, uncompressed true colour, first colour-map
    // entry 0. Anything else (colour-mapped, run-length encoded, ...) and a
    // header cut short are refused alike.
    const uint8_t* header = reader.Take(TGA_HEADER_BYTES);
    if (!opened || header == nullptr || header[1] != 0 || header[2] != TGA_TRUE_COLOUR ||
        header[3] != 0 || header[4] != 0) {
        logMessage("Error: Can't open image %s \n", path);
        return false;
    }

    width = header[12] | (header[13] << 8);
    height = header[14] | (header[15] << 8);
    if (width <= 0 || height <= 0) {
        logMessage("Error: Error opening image %s \n", path);
        return false;
    }
    const uint8_t depth = header[16];
    if (depth != 24 && depth != 32) {
        logMessage("Error: Error opening image %s \n", path);
        return false;
    }
    bitsPerPixel = depth;
    bytesPerPixel = depth / 8;

    // An ID field of 2 or more bytes lies between the header and the pixels
    // and is skipped; length 1 is the "no conversion" mark and skips nothing.
    const uint8_t idLength = header[0];
    if (idLength > TGA_NO_CONVERSION && !reader.Skip(idLength)) return false;

    // The pixel data must be in the file before anything is allocated.
    const size_t pixelBytes = static_cast<size_t>(width) * static_cast<size_t>(height) *
                              static_cast<size_t>(bytesPerPixel);
    const uint8_t* data = reader.Take(pixelBytes);
    delete[] pixels;
    pixels = nullptr;
    if (data == nullptr) return false;
    pixels = new (std::nothrow) uint8_t[pixelBytes];
    if (pixels == nullptr) return false;
    std::memcpy(pixels, data, pixelBytes);

    if (idLength != TGA_NO_CONVERSION) convertFileOrder(pixels, width, height, bytesPerPixel);

    logMessage("Image %s loaded! Width: %d Height: %d BPP: %d\n", path, width, height,
               bitsPerPixel);
    return true;
}
