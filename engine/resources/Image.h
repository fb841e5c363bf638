// Image: an uncompressed true-colour TGA read into packed RGB(A) rows, and
// the pixel store the renderer uploads as a texture.
#pragma once

#include <cstdint>

#include "engine/resources/Resource.h"

class Image : public Resource {
public:
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;   // 24 or 32 for loaded files; the renderer also makes 8
    int32_t bytesPerPixel = 0;  // bitsPerPixel / 8
    uint8_t* pixels = nullptr;  // owned; width * height * bytesPerPixel bytes, row 0 first
    uint32_t textureId = 0;     // the renderer's texture name; 0 until uploaded

    Image();
    // An image of this size and depth without pixels (see AllocatePixels).
    Image(int32_t w, int32_t h, int32_t bits);
    Image(const Image& other);  // pixels copied, textureId 0
    Image& operator=(const Image&) = delete;
    ~Image() override;

    // Sets the size and depth; bytesPerPixel = bits / 8.
    void SetSize(int32_t w, int32_t h, int32_t bits);
    // Zero-filled width * height * bytesPerPixel bytes into `pixels`, or null
    // (allocating nothing) when any of the four size fields is 0.
    uint8_t* AllocatePixels();
    // Reads an uncompressed 24- or 32-bit true-colour TGA file into packed
    // RGB(A) rows, last file row first; true when the pixels were read.
    // Header byte 0 equal to 1 keeps the file's rows and bytes unchanged;
    // an ID length of 2 or more skips that many ID bytes after the header.
    bool Load(const char* path) override;
};
