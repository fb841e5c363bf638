// The OpenGL 1.1 renderer's frame picture: the viewport copied into a
// power-of-two texture and drawn back as one textured quad. Every GL call
// the frame cache needs is here.
#include <GL/gl.h>

#include "render/FramePicture.h"
#include "render/gl/GLRenderer.h"

namespace {

// Keeps one texture across saves, sized to the viewport rounded up to powers of two and
// reallocated only when that rounded size changes.
class GlFramePicture final : public FramePicture {
public:
    bool Save() override {
        int viewport[4];
        if (!pictureViewport(viewport)) return false;
        const int w = viewport[2], h = viewport[3];
        // For example, an 800x600 viewport gives a 1024x1024 texture; PutBack then reads s up to
        // 0.78125 and t up to about 0.586.
        int tw = 1, th = 1;  // powers of two, as OpenGL 1.1 textures are
        while (tw < w) tw *= 2;
        while (th < h) th *= 2;

        // The texture binding is pushed so that the renderer's bound texture comes back after the
        // copy.
        glPushAttrib(GL_TEXTURE_BIT);
        if (texture_ == 0) glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        if (tw != textureWidth_ || th != textureHeight_) {
            allocatePictureTexture(tw, th, GL_RGBA8, GL_RGBA, GL_CLAMP);
            textureWidth_ = tw;
            textureHeight_ = th;
        }
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, viewport[0], viewport[1], w, h);
        glPopAttrib();
        savedWidth_ = w;
        savedHeight_ = h;
        return true;
    }

    void PutBack() override {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        // Identity matrices make the vertices at ±1 the corners of clip space, so the quad covers
        // the viewport whatever projection is current.
        for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(mode);
            glPushMatrix();
            glLoadIdentity();
        }
        // Everything that could change the copied pixels is switched off, and GL_REPLACE takes the
        // colour from the texture alone.
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_FOG);
        glDisable(GL_CULL_FACE);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_COLOR_LOGIC_OP);
        glDisable(GL_DITHER);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        const float s = static_cast<float>(savedWidth_) / static_cast<float>(textureWidth_);
        const float t = static_cast<float>(savedHeight_) / static_cast<float>(textureHeight_);
        glBegin(GL_QUADS);
        // t 0 is at the bottom in both the copy and the quad, so the picture comes back upright.
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(-1.0f, -1.0f);
        glTexCoord2f(s, 0.0f);
        glVertex2f(1.0f, -1.0f);
        glTexCoord2f(s, t);
        glVertex2f(1.0f, 1.0f);
        glTexCoord2f(0.0f, t);
        glVertex2f(-1.0f, 1.0f);
        glEnd();
        for (GLenum mode : {GL_TEXTURE, GL_PROJECTION, GL_MODELVIEW}) {
            glMatrixMode(mode);
            glPopMatrix();
        }
        glPopAttrib();  // also the matrix mode, which the renderer keeps at model-view
    }

    void Release() override {
        if (texture_ != 0) glDeleteTextures(1, &texture_);
        texture_ = 0;
        textureWidth_ = textureHeight_ = 0;
    }

    // Drops the name without a GL call, so no texture is deleted on the current context.
    void Forget() override {
        texture_ = 0;
        textureWidth_ = textureHeight_ = 0;
    }

private:
    GLuint texture_ = 0;
    int textureWidth_ = 0, textureHeight_ = 0;  // the texture's size
    int savedWidth_ = 0, savedHeight_ = 0;      // the part of it the picture fills
};

}  // namespace

// The caller owns the returned object.
FramePicture* createGlFramePicture() {
    return new GlFramePicture();
}
