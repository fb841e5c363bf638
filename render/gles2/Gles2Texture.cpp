// How the ES 2.0 renderer stores texels, and the built-in font's text:
// colour images get the mipmap chain GLU would build, made on the CPU;
// 8-bit images become white luminance-alpha textures, so that modulating
// the colour with them changes only its alpha, as OpenGL's alpha textures do.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "engine/resources/Image.h"
#include "render/FontLayout.h"
#include "render/Mipmaps.h"
#include "render/gles2/Gles2Renderer.h"

namespace {

constexpr int TEXT_MAX_CHARS = 255;
constexpr int QUAD_FLOATS = 5;

struct LevelTarget {
    GLenum format;
};

void uploadLevel(void* context, int level, int32_t w, int32_t h, const uint8_t* texels) {
    const GLenum format = static_cast<LevelTarget*>(context)->format;
    glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(format), w, h, 0, format,
                 GL_UNSIGNED_BYTE, texels);
}

}  // namespace

void Gles2Renderer::storeMipmaps(Image* image, bool alpha) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    LevelTarget target{alpha ? static_cast<GLenum>(GL_RGBA) : static_cast<GLenum>(GL_RGB)};
    buildMipmaps(image->pixels, image->width, image->height, alpha ? 4 : 3, std::max(largest, 1),
                 uploadLevel, &target);
}

// One level, not mipmapped: a side that is not a power of two is fine with
// linear filters and clamped coordinates, but repeats only as a power of two
// (the mipmap chain scales colour images to powers of two, as GLU does).
void Gles2Renderer::storeAlpha(Image* image) {
    const size_t count = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    std::vector<uint8_t> texels(count * 2, 255);
    for (size_t i = 0; i < count; ++i) texels[2 * i + 1] = image->pixels[i];
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, image->width, image->height, 0,
                 GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, texels.data());
}

int Gles2Renderer::clampWrap() const {
    return GL_CLAMP_TO_EDGE;
}

void Gles2Renderer::DrawText(int x, int y, const char* format, ...) {
    if (format == nullptr) return;
    char text[TEXT_MAX_CHARS + 1];
    text[0] = '\0';
    va_list args;
    va_start(args, format);
    formatDrawText(text, format, args);
    va_end(args);

    BindTexture(fontImage, 0);
    scratch_.clear();
    fontLayoutText(
        x, y, text,
        [](void* context, const GlyphCorner* quad) {
            auto& out = *static_cast<std::vector<float>*>(context);
            for (const int i : {0, 1, 2, 0, 2, 3}) {
                out.insert(out.end(), {quad[i].x, quad[i].y, 0.0f, quad[i].s, quad[i].t});
            }
        },
        &scratch_);
    DrawTriangles(scratch_.data(), static_cast<int>(scratch_.size() / QUAD_FLOATS));
    BindTexture(nullptr, 0);
}
