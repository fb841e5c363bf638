// IcoWriter: packs square 32-bit pictures into one Windows icon file (.ico),
// each size stored as an uncompressed 32-bit bitmap with its alpha channel.
#pragma once

#include <string>
#include <vector>

#include "tools/writers/TgaWriter.h"

namespace icow {

// The file bytes of an icon holding `pictures` in the given order: each must
// be square, 1 to 256 pixels wide and 32-bit. Empty when one is not.
std::vector<uint8_t> encodeIco(const std::vector<tgaw::Picture>& pictures);
// Writes encodeIco(pictures) to `path`; false when they cannot be encoded or
// the file cannot be written completely.
bool writeIco(const std::vector<tgaw::Picture>& pictures, const std::string& path);

}  // namespace icow
