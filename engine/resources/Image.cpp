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

// Turns blue-green-red(-alpha) into red-green-blue(-alpha) while copying
// one row.
void swapRedBlue(uint8_t* to, const uint8_t* from, int32_t w, int32_t bytesPerPixel) {
    const auto step = static_cast<size_t>(bytesPerPixel);
    const size_t end = static_cast<size_t>(w) * step;
    for (size_t p = 0; p < end; p += step) {
        const uint8_t blue = from[p];
        const uint8_t green = from[p + 1];
        const uint8_t red = from[p + 2];
        if (step == 4) to[p + 3] = from[p + 3];
        to[p] = red;
        to[p + 1] = green;
        to[p + 2] = blue;
    }
}

// Puts row 0 last and turns blue-green-red(-alpha) into red-green-blue(-alpha),
// in one pass over each pair of rows that trade places.
void convertFileOrder(uint8_t* pixels, int32_t w, int32_t h, int32_t bytesPerPixel) {
    const size_t rowBytes = static_cast<size_t>(w) * static_cast<size_t>(bytesPerPixel);
    std::vector<uint8_t> row(rowBytes);
    for (int32_t i = 0; i < h / 2; ++i) {
        uint8_t* top = pixels + static_cast<size_t>(i) * rowBytes;
        uint8_t* bottom = pixels + static_cast<size_t>(h - 1 - i) * rowBytes;
        std::memcpy(row.data(), top, rowBytes);
        swapRedBlue(top, bottom, w, bytesPerPixel);
        swapRedBlue(bottom, row.data(), w, bytesPerPixel);
    }
    if (h % 2 != 0) {
        uint8_t* middle = pixels + static_cast<size_t>(h / 2) * rowBytes;
        swapRedBlue(middle, middle, w, bytesPerPixel);
    }
}

// The pixels after a TGA header that passed the format check: size, depth,
// the ID field, then the pixel rows; false when the file does not hold them.
bool readTgaPixels(Image& image, std::FILE* file, const uint8_t* header, uint64_t fileBytes,
                   const char* path) {
    image.width = header[12] | (header[13] << 8);
    image.height = header[14] | (header[15] << 8);
    if (image.width <= 0 || image.height <= 0) {
        logMessage("Error: Error opening image %s \n", path);
        return false;
    }
    const uint8_t depth = header[16];
    if (depth != 24 && depth != 32) {
        logMessage("Error: Error opening image %s \n", path);
        return false;
    }
    image.bitsPerPixel = depth;
    image.bytesPerPixel = depth / 8;

    // An ID field of 2 or more bytes lies between the header and the pixels
    // and is skipped; length 1 is the "no conversion" mark and skips nothing.
    const uint8_t idLength = header[0];
    const size_t skipped = idLength > TGA_NO_CONVERSION ? idLength : 0;
    uint8_t idField[256];
    if (skipped > 0 && std::fread(idField, 1, skipped, file) != skipped) return false;

    // The pixel data must be in the file before anything is allocated; a file
    // that shrinks meanwhile fails the read below instead.
    const size_t pixelBytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) *
                              static_cast<size_t>(image.bytesPerPixel);
    delete[] image.pixels;
    image.pixels = nullptr;
    if (fileBytes < TGA_HEADER_BYTES + skipped + pixelBytes) return false;
    image.pixels = new (std::nothrow) uint8_t[pixelBytes];
    if (image.pixels == nullptr) return false;
    if (std::fread(image.pixels, 1, pixelBytes, file) != pixelBytes) {
        delete[] image.pixels;
        image.pixels = nullptr;
        return false;
    }

    if (idLength != TGA_NO_CONVERSION)
        convertFileOrder(image.pixels, image.width, image.height, image.bytesPerPixel);

    logMessage("Image %s loaded! Width: %d Height: %d BPP: %d\n", path, image.width, image.height,
               image.bitsPerPixel);
    return true;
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
    // The header and the pixels are read straight from the file: the pixels
    // land where they stay, with no whole-file copy between.
    uint64_t fileBytes = 0;
    std::FILE* file = resources::openFile(path, false, resources::MAX_ASSET_BYTES, &fileBytes);
    uint8_t header[TGA_HEADER_BYTES];
    const bool headerRead =
        file != nullptr && std::fread(header, 1, TGA_HEADER_BYTES, file) == TGA_HEADER_BYTES;

    // Bytes 1 to 4: no colour map, uncompressed true colour, first colour-map
    // entry 0. Anything else (colour-mapped, run-length encoded, ...) and a
    // header cut short are refused alike.
    if (!headerRead || header[1] != 0 || header[2] != TGA_TRUE_COLOUR || header[3] != 0 ||
        header[4] != 0) {
        if (file != nullptr) std::fclose(file);
        logMessage("Error: Can't open image %s \n", path);
        return false;
    }
    const bool loaded = readTgaPixels(*this, file, header, fileBytes, path);
    std::fclose(file);
    return loaded;
}
