// Texture upload: an Image's packed rows become a GL texture the first time
// it is bound (colour images mipmapped through GLU, 8-bit images as alpha).
#include <GL/gl.h>
#include <GL/glu.h>

#include "engine/Log.h"
#include "engine/resources/Image.h"
#include "render/GLRenderer.h"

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
        gluBuild2DMipmaps(GL_TEXTURE_2D, alpha ? 4 : 3, image->width, image->height,
                          alpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, image->pixels);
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
