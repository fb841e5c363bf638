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
    Image(const Image& other);  // pixels copied, textureId 0
    Image& operator=(const Image&) = delete;
    ~Image() override;

    // Sets the size and depth; bytesPerPixel = bits / 8.
    void SetSize(int32_t w, int32_t h, int32_t bits);
    // Zero-filled width * height * bytesPerPixel bytes into `pixels`, or null
    // (allocating nothing) when any of the four size fields is 0.
    uint8_t* AllocatePixels();
    bool Load(const char* path) override;
};
