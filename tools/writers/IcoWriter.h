// IcoWriter: packs images of several sizes into one Windows icon file (.ico):
// a directory of the images, then each as a 32-bit bitmap with its alpha
// channel or as a PNG file (what Windows expects for the 256-pixel size).
#pragma once

#include <string>
#include <vector>

#include "tools/writers/TgaWriter.h"

namespace icow {

// One image of an icon: its width and height in pixels (1..256) and its
// bytes, from encodeIconBitmap or a PNG file of that size.
struct IconImage {
    int side = 0;
    std::vector<uint8_t> bytes;
};

// The bitmap form of a square 32-bit picture of 1 to 256 pixels: a 40-byte
// info header, the BGRA rows bottom first and an all-clear 1-bit mask (the
// alpha channel decides). Empty for any other picture.
std::vector<uint8_t> encodeIconBitmap(const tgaw::Picture& picture);
// The file bytes of an icon holding `images` in the given order; empty when
// there are none or one is empty or of a side outside 1..256.
std::vector<uint8_t> encodeIco(const std::vector<IconImage>& images);
// Writes encodeIco(images) to `path`; false when they cannot be encoded or
// the file cannot be written completely.
bool writeIco(const std::vector<IconImage>& images, const std::string& path);

}  // namespace icow
