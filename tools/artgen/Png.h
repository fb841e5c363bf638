// Png: pictures as PNG files (libpng), for the large size of the icon.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/writers/TgaWriter.h"

namespace art {

// The PNG file bytes of a 24- or 32-bit picture (RGB or RGBA, 8 bits a
// channel); empty when libpng fails.
std::vector<uint8_t> encodePng(const tgaw::Picture& picture);

}  // namespace art
