// Png: libpng writing into memory through a write callback.
#include "tools/artgen/Png.h"

#include <png.h>

namespace art {

namespace {
// Write callback for libpng: the I/O pointer is the output vector registered below, and each chunk
// libpng emits is appended to its end.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// No flush is needed because the bytes only go into memory.
void flushNothing(png_structp) {}
}  // namespace

std::vector<uint8_t> encodePng(const tgaw::Picture& picture) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return {};
    png_infop info = png_create_info_struct(png);
    // libpng reports its errors by a long jump back here.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    // This must come before png_write_info so that the signature and header also land in `out`.
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    // Eight bits per channel; a 32-bit picture becomes RGBA and any other depth RGB.
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8,
                 picture.bitsPerPixel == 32 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        // Rows go top to bottom exactly as stored, with no channel conversion.
        png_write_row(png, const_cast<png_bytep>(picture.At(0, y)));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace art
