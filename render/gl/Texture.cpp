// How GLRenderer stores an Image's packed rows in a texture: colour images
// mipmapped through GLU, 8-bit images as alpha. Naming the texture and
// choosing when its texels arrive is GlRendererBase's.
#include <GL/gl.h>
#include <GL/glu.h>

#include "engine/resources/Image.h"
#include "render/gl/GLRenderer.h"

void GLRenderer::storeMipmaps(Image* image, bool alpha) {
    gluBuild2DMipmaps(GL_TEXTURE_2D, alpha ? 4 : 3, image->width, image->height,
                      alpha ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, image->pixels);
}

void GLRenderer::storeAlpha(Image* image) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA8, image->width, image->height, 0, GL_ALPHA,
                 GL_UNSIGNED_BYTE, image->pixels);
}

int GLRenderer::clampWrap() const {
    return GL_CLAMP;
}

void GLRenderer::setTexturing(bool on) {
    texturing_ = on;
    if (deviceLost()) return;
    if (on) {
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}
