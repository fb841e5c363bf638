// How GLRenderer stores an Image's packed rows in a texture: colour images
// mipmapped through GLU, 8-bit images as alpha. Naming the texture and
// choosing when its texels arrive is GlRendererBase's.
#include <GL/gl.h>
#include <GL/glu.h>

#include "engine/resources/Image.h"
#include "render/gl/GLRenderer.h"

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

void GLRenderer::setTexturing(bool on) {
    if (on) {
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}
