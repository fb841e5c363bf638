// The ES 2.0 renderer's frame picture: the viewport copied into an RGB
// texture of its own size (ES 2.0 takes any size without mipmaps and with
// clamped coordinates) and drawn back by the renderer's program.
#include <GLES2/gl2.h>

#include "render/FramePicture.h"
#include "render/gles2/Gles2Renderer.h"

namespace {

class Gles2FramePicture final : public FramePicture {
public:
    explicit Gles2FramePicture(Gles2Renderer* renderer) : renderer_(renderer) {}

    bool Save() override {
        int viewport[4];
        if (!pictureViewport(viewport)) {
            Release();
            return false;
        }
        const int w = viewport[2], h = viewport[3];
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        if (texture_ == 0) glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        if (w != width_ || h != height_) {
            // RGB copies from a drawable with or without alpha.
            allocatePictureTexture(w, h, GL_RGB, GL_RGB, GL_CLAMP_TO_EDGE);
            width_ = w;
            height_ = h;
        }
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, viewport[0], viewport[1], w, h);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        return true;
    }

    void PutBack() override {
        if (texture_ != 0) renderer_->DrawPicture(texture_, 1.0f, 1.0f);
    }

    void Release() override {
        if (texture_ != 0) glDeleteTextures(1, &texture_);
        texture_ = 0;
        width_ = height_ = 0;
    }

    void Forget() override {
        texture_ = 0;
        width_ = height_ = 0;
    }

private:
    Gles2Renderer* renderer_;
    GLuint texture_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace

FramePicture* createGles2FramePicture(Gles2Renderer* renderer) {
    return renderer != nullptr ? new Gles2FramePicture(renderer) : nullptr;
}
