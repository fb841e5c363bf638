// Fuzz target: any bytes as a TGA image file.
#include <cstddef>
#include <cstdint>

#include "engine/Log.h"
#include "engine/resources/Image.h"
#include "fuzz/FuzzFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    logSetSink([](const char*) {});
    Image image;
    if (image.Load(fuzz::scratchFile(data, size, ".tga")) && image.pixels != nullptr) {
        // Every pixel byte the loader claims is there must be readable.
        volatile uint8_t sum = 0;
        const size_t bytes = size_t(image.width) * image.height * image.bytesPerPixel;
        for (size_t i = 0; i < bytes; ++i) sum = sum + image.pixels[i];
    }
    return 0;
}
