// IcoWriter: the icon directory (a 6-byte header and a 16-byte entry per
// image) followed by each image as a bitmap: a 40-byte info header whose
// height counts the colour rows and the mask rows, the BGRA rows bottom
// first, and an all-clear 1-bit mask (the alpha channel decides).
#include "tools/writers/IcoWriter.h"

#include "tools/writers/FileOut.h"

namespace icow {

namespace {
constexpr uint32_t DIRECTORY_BYTES = 6;
constexpr uint32_t ENTRY_BYTES = 16;
constexpr uint32_t INFO_HEADER_BYTES = 40;
constexpr int MAX_SIDE = 256;

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Bytes of one row of the 1-bit mask, padded to whole 32-bit words.
uint32_t maskRowBytes(int side) {
    return static_cast<uint32_t>((side + 31) / 32 * 4);
}

uint32_t imageBytes(int side) {
    const uint32_t pixels = static_cast<uint32_t>(side) * static_cast<uint32_t>(side);
    return INFO_HEADER_BYTES + pixels * 4 + maskRowBytes(side) * static_cast<uint32_t>(side);
}
}  // namespace

std::vector<uint8_t> encodeIco(const std::vector<tgaw::Picture>& pictures) {
    if (pictures.empty() || pictures.size() > 0xFFFF) return {};
    for (const tgaw::Picture& p : pictures) {
        if (p.width != p.height || p.width < 1 || p.width > MAX_SIDE || p.bitsPerPixel != 32 ||
            p.pixels.size() != static_cast<size_t>(p.width) * p.height * 4) {
            return {};
        }
    }
    std::vector<uint8_t> out;
    put16(out, 0);  // reserved
    put16(out, 1);  // an icon, not a cursor
    put16(out, static_cast<uint32_t>(pictures.size()));
    uint32_t offset = DIRECTORY_BYTES + ENTRY_BYTES * static_cast<uint32_t>(pictures.size());
    for (const tgaw::Picture& p : pictures) {
        const uint8_t side = static_cast<uint8_t>(p.width == MAX_SIDE ? 0 : p.width);  // 0 = 256
        out.push_back(side);
        out.push_back(side);
        out.push_back(0);  // no palette
        out.push_back(0);  // reserved
        put16(out, 1);     // planes
        put16(out, 32);    // bits per pixel
        put32(out, imageBytes(p.width));
        put32(out, offset);
        offset += imageBytes(p.width);
    }
    for (const tgaw::Picture& p : pictures) {
        put32(out, INFO_HEADER_BYTES);
        put32(out, static_cast<uint32_t>(p.width));
        put32(out, static_cast<uint32_t>(p.height) * 2);  // colour rows and mask rows
        put16(out, 1);
        put16(out, 32);
        put32(out, 0);  // uncompressed
        put32(out, imageBytes(p.width) - INFO_HEADER_BYTES);
        for (int k = 0; k < 4; ++k) put32(out, 0);  // resolution and palette: unused
        for (int y = p.height - 1; y >= 0; --y) {
            for (int x = 0; x < p.width; ++x) {
                const uint8_t* rgba = p.At(x, y);
                out.push_back(rgba[2]);
                out.push_back(rgba[1]);
                out.push_back(rgba[0]);
                out.push_back(rgba[3]);
            }
        }
        out.insert(out.end(), size_t{maskRowBytes(p.width)} * p.height, 0);
    }
    return out;
}

bool writeIco(const std::vector<tgaw::Picture>& pictures, const std::string& path) {
    const std::vector<uint8_t> bytes = encodeIco(pictures);
    return !bytes.empty() && writers::saveFile(bytes, path);
}

}  // namespace icow
