// Fuzz target: any bytes as the lettering's glyph file, and words of every
// glyph painted with what it decodes to on a small part of the picture.
#include <cstddef>
#include <cstdint>
#include <string>

#include "demo/lettering/Lettering.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lettering::Glyphs glyphs;
    std::string problem;
    if (!lettering::decodeGlyphs(data, size, glyphs, problem)) {
        if (problem.empty()) __builtin_trap();
        return 0;
    }
    // A part of the picture around the big row's start, small enough to
    // paint quickly.
    art::Canvas canvas(96, 64, 1024.0f / 650.0f, 1024.0f / 487.5f, 560, 220);
    std::string every;
    for (char32_t c = lettering::FIRST_CHAR; c <= lettering::LAST_CHAR && every.size() < 40; c += 3)
        every += static_cast<char>(c);
    lettering::paintWords(canvas, glyphs, {"ab", every});
    return 0;
}
