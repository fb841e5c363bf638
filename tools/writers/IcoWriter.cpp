// IcoWriter: the icon directory (a 6-byte header and a 16-byte entry per
// image, where a side of 256 is stored as 0) followed by the images' bytes.
#include "tools/writers/IcoWriter.h"

#include "files/OutputFile.h"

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
}  // namespace

std::vector<uint8_t> encodeIconBitmap(const tgaw::Picture& p) {
    if (p.width != p.height || p.width < 1 || p.width > MAX_SIDE || p.bitsPerPixel != 32 ||
        p.pixels.size() != static_cast<size_t>(p.width) * p.height * 4) {
        return {};
    }
    const uint32_t side = static_cast<uint32_t>(p.width);
    const uint32_t maskRow = (side + 31) / 32 * 4;  // 1 bit a pixel, whole 32-bit words
    std::vector<uint8_t> out;
    put32(out, INFO_HEADER_BYTES);
    put32(out, side);
    put32(out, side * 2);  // the colour rows and the mask rows
    put16(out, 1);         // planes
    put16(out, 32);        // bits per pixel
    put32(out, 0);         // uncompressed
    put32(out, side * side * 4 + maskRow * side);
    for (int k = 0; k < 4; ++k) put32(out, 0);  // resolution and palette: unused
    for (int y = p.height - 1; y >= 0; --y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* rgba = p.At(x, y);
            out.insert(out.end(), {rgba[2], rgba[1], rgba[0], rgba[3]});
        }
    }
    out.insert(out.end(), size_t{maskRow} * side, 0);
    return out;
}

std::vector<uint8_t> encodeIco(const std::vector<IconImage>& images) {
    if (images.empty() || images.size() > 0xFFFF) return {};
    for (const IconImage& image : images) {
        if (image.bytes.empty() || image.side < 1 || image.side > MAX_SIDE) return {};
    }
    std::vector<uint8_t> out;
    put16(out, 0);  // reserved
    put16(out, 1);  // an icon, not a cursor
    put16(out, static_cast<uint32_t>(images.size()));
    uint32_t offset = DIRECTORY_BYTES + ENTRY_BYTES * static_cast<uint32_t>(images.size());
    for (const IconImage& image : images) {
        const uint8_t side = static_cast<uint8_t>(image.side == MAX_SIDE ? 0 : image.side);
        out.insert(out.end(), {side, side, 0, 0});  // no palette, reserved
        put16(out, 1);                              // planes
        put16(out, 32);                             // bits per pixel
        put32(out, static_cast<uint32_t>(image.bytes.size()));
        put32(out, offset);
        offset += static_cast<uint32_t>(image.bytes.size());
    }
    for (const IconImage& image : images)
        out.insert(out.end(), image.bytes.begin(), image.bytes.end());
    return out;
}

bool writeIco(const std::vector<IconImage>& images, const std::string& path) {
    const std::vector<uint8_t> bytes = encodeIco(images);
    return !bytes.empty() && writers::saveFile(bytes, path);
}

}  // namespace icow
