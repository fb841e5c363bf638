// Texture upload: an Image's packed rows become a GL texture the first time
// it is bound (colour images mipmapped as GLU does it, 8-bit images as alpha).
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Log.h"
#include "engine/resources/Image.h"
#include "render/GLRenderer.h"

namespace {

bool isPowerOfTwo(int32_t n) {
    return n > 0 && (n & (n - 1)) == 0;
}

// The next mipmap level of a byte image of `components` bytes a texel, as
// GLU makes it for sides that are powers of two: each texel is the rounded
// mean of the 2 x 2 block above it or, once a side is down to 1, the mean of
// the two texels along the other, rounded down.
template <int C>
void halveLevel(const uint8_t* from, int32_t w, int32_t h, uint8_t* to) {
    if (w > 1 && h > 1) {
        const size_t row = static_cast<size_t>(w) * C;
        for (int32_t y = 0; y < h / 2; ++y) {
            const uint8_t* upper = from + 2 * static_cast<size_t>(y) * row;
            const uint8_t* lower = upper + row;
            for (int32_t x = 0; x < w / 2; ++x, upper += 2 * C, lower += 2 * C, to += C) {
                for (int k = 0; k < C; ++k) {
                    to[k] = static_cast<uint8_t>(
                        (upper[k] + upper[C + k] + lower[k] + lower[C + k] + 2) >> 2);
                }
            }
        }
        return;
    }
    const int32_t texels = std::max(w, h) / 2;
    for (int32_t i = 0; i < texels; ++i, from += 2 * C, to += C) {
        for (int k = 0; k < C; ++k) to[k] = static_cast<uint8_t>((from[k] + from[C + k]) >> 1);
    }
}

// Uploads the image and its whole chain of smaller levels down to 1 x 1,
// texel for texel what gluBuild2DMipmaps gives, at a fraction of its cost.
// False, uploading nothing, for sides that are not powers of two or too
// large for the texture unit: GLU scales those first.
bool uploadMipmaps(const Image& image, bool alpha) {
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    int32_t w = image.width, h = image.height;
    if (!isPowerOfTwo(w) || !isPowerOfTwo(h) || w > largest || h > largest) return false;
    const GLint components = alpha ? 4 : 3;
    const GLenum format = alpha ? GL_RGBA : GL_RGB;
    glTexImage2D(GL_TEXTURE_2D, 0, components, w, h, 0, format, GL_UNSIGNED_BYTE, image.pixels);

    const size_t firstBytes = static_cast<size_t>(std::max(w / 2, 1)) *
                              static_cast<size_t>(std::max(h / 2, 1)) * components;
    std::vector<uint8_t> levels[2] = {std::vector<uint8_t>(firstBytes),
                                      std::vector<uint8_t>(firstBytes / 2 + components)};
    const uint8_t* above = image.pixels;
    for (GLint level = 1; w > 1 || h > 1; ++level) {
        uint8_t* next = levels[(level - 1) % 2].data();
        if (alpha) {
            halveLevel<4>(above, w, h, next);
        } else {
            halveLevel<3>(above, w, h, next);
        }
        w = std::max(w / 2, 1);
        h = std::max(h / 2, 1);
        glTexImage2D(GL_TEXTURE_2D, level, components, w, h, 0, format, GL_UNSIGNED_BYTE, next);
        above = next;
    }
    return true;
}

}  // namespace

void GLRenderer::UploadTexture(Image* image, bool repeat) {
    if (image->pixels == nullptr) return;
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP;

    GLuint name = 0;
    glGenTextures(1, &name);
    image->textureId = name;
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);

    // The filters are set before the texels: a mipmapped minifying filter
    // lets the driver lay out the whole chain at once, where the default
    // would have it copy level 0 into new storage when level 1 arrives.
    if (image->bitsPerPixel == 24 || image->bitsPerPixel == 32) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        const bool alpha = image->bitsPerPixel == 32;
        if (!uploadMipmaps(*image, alpha)) {
            gluBuild2DMipmaps(GL_TEXTURE_2D, alpha ? 4 : 3, image->width, image->height,
                              alpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, image->pixels);
        }
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, image->width, image->height, 0, GL_ALPHA,
                     GL_UNSIGNED_BYTE, image->pixels);
    }
    logMessage("Texture %d uploaded!\n", static_cast<int>(image->textureId));
}

void GLRenderer::DeleteTexture(Image* image) {
    if (image->textureId == 0) return;
    const GLuint name = image->textureId;
    glDeleteTextures(1, &name);
}
