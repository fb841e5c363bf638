// Texture upload: an Image's packed rows become a GL texture (colour images
// mipmapped through GLU, 8-bit images as alpha), named when the image is
// first bound and filled before the first draw that can sample it.
#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>

#include "engine/Log.h"
#include "engine/resources/Image.h"
#include "render/GLRenderer.h"

void GLRenderer::UploadTexture(Image* image, bool repeat) {
    if (!nameTexture(image)) return;
    glBindTexture(GL_TEXTURE_2D, image->textureId);
    storeTexels(image, repeat);
}

// A new texture name in textureId, logged as the upload; false (nothing
// made) for an image without pixels.
bool GLRenderer::nameTexture(Image* image) {
    if (image->pixels == nullptr) return false;
    GLuint name = 0;
    glGenTextures(1, &name);
    image->textureId = name;
    logMessage("Texture %d uploaded!\n", static_cast<int>(image->textureId));
    return true;
}

// The image's texels, if its texture still waits for them: before a draw
// with it bound, and before ReadPixels writes over the screen image. Every
// texture BindTexture makes repeats. The texture bound before stays bound.
void GLRenderer::supplyTexels(Image* image) {
    if (image == nullptr || awaitingTexels_.empty()) return;
    const auto waiting =
        std::find(awaitingTexels_.begin(), awaitingTexels_.end(), image->textureId);
    if (waiting == awaitingTexels_.end()) return;
    awaitingTexels_.erase(waiting);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    const GLuint name = image->textureId;
    if (static_cast<GLuint>(bound) != name) glBindTexture(GL_TEXTURE_2D, name);
    storeTexels(image, true);
    if (static_cast<GLuint>(bound) != name)
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

// The pixels of `image` into the texture bound now, with its wrap and filters.
void GLRenderer::storeTexels(Image* image, bool repeat) {
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP;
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
        gluBuild2DMipmaps(GL_TEXTURE_2D, alpha ? 4 : 3, image->width, image->height,
                          alpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, image->pixels);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, image->width, image->height, 0, GL_ALPHA,
                     GL_UNSIGNED_BYTE, image->pixels);
    }
}

void GLRenderer::DeleteTexture(Image* image) {
    if (image->textureId == 0) return;
    const GLuint name = image->textureId;
    awaitingTexels_.erase(std::remove(awaitingTexels_.begin(), awaitingTexels_.end(), name),
                          awaitingTexels_.end());
    glDeleteTextures(1, &name);
}
