// The calls below are those OpenGL 1.1 and OpenGL ES 2.0 (and WebGL) share.
#include "render/GlRendererBase.h"

#ifdef __EMSCRIPTEN__
#include <GLES2/gl2.h>
#else
#include <GL/gl.h>
#endif

#include <algorithm>

#include "engine/Log.h"
#include "engine/resources/Image.h"
#include "render/FontLayout.h"
#include "render/FrameArea.h"

GlRendererBase::~GlRendererBase() {
    delete fontImage;
    delete screenImage;
}

void GlRendererBase::initViewAndImages(int w, int h) {
    // Init on the context that replaced a lost one starts afresh: images
    // get new textures at their next bind, as at the first.
    if (deviceLost_) {
        forgetTextures();
        deviceLost_ = false;
    }
    SetViewport(0, 0, w, h, 0);
    // A 4:3 window gives the same aspect either way (both round 4/3).
    const float aspect = keepAspect ? FRAME_ASPECT : static_cast<float>(w) / static_cast<float>(h);
    SetPerspective(FOV_DEGREES, aspect, NEAR_PLANE, FAR_PLANE);

    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    maxTextureSide_ = largest;
    plainOverlay_ = textureMoved_ = false;
    // A second Init replaces the images of the first, and their textures.
    boundImage_ = nullptr;
    if (fontImage != nullptr) DeleteTexture(fontImage);
    if (screenImage != nullptr) DeleteTexture(screenImage);
    delete fontImage;
    fontImage = new Image();
    fontImage->SetSize(128, 64, 8);
    if (fontImage->AllocatePixels() != nullptr) fontWriteImage(fontImage);
    UploadTexture(fontImage, false);
    // As OpenGL's state after Init: texturing on, the font bound.
    if (fontImage->textureId != 0) boundImage_ = fontImage;

    width = w;
    height = h;
    delete screenImage;
    screenImage = new Image();
    screenImage->SetSize(w, h, 24);
    screenImage->AllocatePixels();
}

void GlRendererBase::ResetState() {
    SetMatrix(nullptr, 0);
    for (int i = 0; i < 8; ++i) SetLight(i, nullptr);
    BindTexture(nullptr, 0);
    SetMaterial(nullptr);
}

void GlRendererBase::SetViewport(int x, int y, int w, int h, int) {
    windowX = x;
    windowY = y;
    windowWidth = w;
    windowHeight = h;
    const FrameArea frame = keepAspect ? keepAspectArea(x, y, w, h) : FrameArea{x, y, w, h};
    frameX = frame.x;
    frameY = frame.y;
    frameWidth = frame.width;
    frameHeight = frame.height;
    if (!deviceLost_) glViewport(frame.x, frame.y, frame.width, frame.height);
}

void GlRendererBase::SetKeepAspect(bool on) {
    keepAspect = on;
}

// Two bars, beside or above and below the frame. Only the bars are
// scissored; the frame keeps the whole-buffer clear before, the cheapest one
// on software OpenGL.
void GlRendererBase::clearBars() {
    if (deviceLost_ || (frameWidth == windowWidth && frameHeight == windowHeight)) return;
    FrameArea bars[4];
    frameBars({windowX, windowY, windowWidth, windowHeight},
              {frameX, frameY, frameWidth, frameHeight}, bars);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_SCISSOR_TEST);
    for (const FrameArea& bar : bars) {
        if (bar.width <= 0 || bar.height <= 0) continue;
        glScissor(bar.x, bar.y, bar.width, bar.height);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);
    glClearColor(CLEAR_COLOUR[0], CLEAR_COLOUR[1], CLEAR_COLOUR[2], CLEAR_COLOUR[3]);
}

// ---- Textures -----------------------------------------------------------------

void GlRendererBase::UploadTexture(Image* image, bool repeat) {
    if (deviceLost_) {
        awaitContext(image, repeat);
        return;
    }
    if (!nameTexture(image, repeat, false)) return;
    glBindTexture(GL_TEXTURE_2D, image->textureId);
    storeTexels(image, repeat);
}

bool GlRendererBase::awaitContext(Image* image, bool repeat) {
    if (image->pixels == nullptr) return false;
    for (const NamedTexture& texture : textures_) {
        if (texture.image == image) return true;
    }
    textures_.push_back({image, 0, repeat, true, ClearArea{}});
    ++awaiting_;
    return true;
}

bool GlRendererBase::nameTexture(Image* image, bool repeat, bool awaiting) {
    if (image->pixels == nullptr) return false;
    if (image->textureId != 0 && namedTexture(image->textureId) != nullptr) DeleteTexture(image);
    GLuint name = 0;
    glGenTextures(1, &name);
    // No name: the context is gone, though nobody has said so yet. The
    // image gets its texture once it is back (DeviceRestored).
    if (name == 0) {
        image->textureId = 0;
        return false;
    }
    image->textureId = name;
    // Quads show one copy of a repeating texture wherever its coordinates
    // start; a clamped one is not split.
    textures_.push_back({image, name, repeat, awaiting,
                         repeat ? clearAreaOf(*image, maxTextureSide_) : ClearArea{}});
    if (awaiting) ++awaiting_;
    logMessage("Texture %d uploaded!\n", static_cast<int>(image->textureId));
    return true;
}

GlRendererBase::NamedTexture* GlRendererBase::namedTexture(uint32_t name) {
    if (name == 0) return nullptr;
    for (NamedTexture& texture : textures_) {
        if (texture.name == name) return &texture;
    }
    return nullptr;
}

void GlRendererBase::storeTexels(Image* image, bool repeat) {
    const GLint wrap = repeat ? GL_REPEAT : clampWrap();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // The filters are set before the texels: a mipmapped minifying filter
    // lets the driver lay out the whole chain at once, where the default
    // would have it copy level 0 into new storage when level 1 arrives.
    if (image->bitsPerPixel == 24 || image->bitsPerPixel == 32) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        storeMipmaps(image, image->bitsPerPixel == 32);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        storeAlpha(image);
    }
}

void GlRendererBase::supplyTexels(Image* image) {
    if (image == nullptr || awaiting_ == 0 || deviceLost_) return;
    NamedTexture* texture = namedTexture(image->textureId);
    if (texture == nullptr || !texture->awaiting) return;
    texture->awaiting = false;
    --awaiting_;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    const GLuint name = image->textureId;
    if (static_cast<GLuint>(bound) != name) glBindTexture(GL_TEXTURE_2D, name);
    storeTexels(image, texture->repeat);
    if (static_cast<GLuint>(bound) != name)
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

void GlRendererBase::DeleteTexture(Image* image) {
    if (deviceLost_) {
        // Its texture went with the context: only forget that it had one.
        for (auto texture = textures_.begin(); texture != textures_.end(); ++texture) {
            if (texture->image != image) continue;
            if (texture->awaiting) --awaiting_;
            textures_.erase(texture);
            break;
        }
        return;
    }
    if (image->textureId == 0) return;
    const GLuint name = image->textureId;
    for (auto texture = textures_.begin(); texture != textures_.end(); ++texture) {
        if (texture->name != name) continue;
        if (texture->awaiting) --awaiting_;
        textures_.erase(texture);
        break;
    }
    glDeleteTextures(1, &name);
}

void GlRendererBase::forgetTextures() {
    textures_.clear();
    awaiting_ = 0;
}

void GlRendererBase::BindTexture(Image* image, int mode) {
    boundImage_ = nullptr;
    if (image == nullptr) {
        setTexturing(false);
        return;
    }
    if (deviceLost_) {
        // Without a context: the image is remembered to get its texture with
        // the next one, and is bound then, as it would be now.
        if (mode == -1) {
            DeleteTexture(image);
            image->textureId = 0;
        }
        if (mode == -1 || !awaitContext(image, true)) {
            setTexturing(false);
            return;
        }
        setTexturing(true);
        boundImage_ = image;
        return;
    }
    if (image->textureId == 0) {
        if (texelsOnFirstDraw) {
            nameTexture(image, true, true);
        } else {
            UploadTexture(image, true);
        }
    }
    if (image->textureId == 0) {
        setTexturing(false);
        return;
    }
    if (mode == -1) {
        DeleteTexture(image);
        image->textureId = 0;
        setTexturing(false);
        return;
    }
    setTexturing(true);
    glBindTexture(GL_TEXTURE_2D, image->textureId);
    boundImage_ = image;
}

// ---- Quads around clear areas ------------------------------------------------------

void GlRendererBase::noteOverlay(bool entered) {
    plainOverlay_ = entered;
}

void GlRendererBase::noteMatrix(const Matrix4* matrix, int mode) {
    if (mode == MATRIX_TEXTURE) {
        textureMoved_ = matrix != nullptr;
    } else if (matrix != nullptr || mode == MATRIX_PROJECTION) {
        plainOverlay_ = false;
    }
}

void GlRendererBase::notePlacementMoved() {
    plainOverlay_ = false;
}

int GlRendererBase::quadCells(Vec4 rect, Vec4 texOrigin, Vec4 texSize, QuadCell (&cells)[8]) {
    if (!skipClearAreas || !plainOverlay_ || textureMoved_ || boundImage_ == nullptr) return 0;
    const NamedTexture* texture = namedTexture(boundImage_->textureId);
    if (texture == nullptr || texture->clear.empty()) return 0;
    return cellsAroundClearArea(texture->clear, rect, texOrigin, texSize,
                                static_cast<float>(frameWidth) / OVERLAY_WIDTH,
                                static_cast<float>(frameHeight) / OVERLAY_HEIGHT, cells);
}

// ---- Device life cycle ------------------------------------------------------------

void GlRendererBase::DeviceLost() {
    for (NamedTexture& texture : textures_) {
        if (texture.name != 0 && texture.image->textureId == texture.name) {
            texture.image->textureId = 0;
        }
        texture.name = 0;
    }
    forgetDeviceObjects();
    deviceLost_ = true;
}

bool GlRendererBase::DeviceRestored() {
    if (!deviceLost_) DeviceLost();
    deviceLost_ = false;
    const bool ready = restoreDeviceObjects();
    SetViewport(windowX, windowY, windowWidth, windowHeight, 0);

    // The textures again, in the order they were first made (or first
    // bound while the context was lost); an image that has lost its pixels
    // since is left without one. Whatever name an image carries now came
    // from a context that is gone.
    std::vector<NamedTexture> before;
    before.swap(textures_);
    awaiting_ = 0;
    for (const NamedTexture& texture : before) texture.image->textureId = 0;
    for (const NamedTexture& texture : before) {
        Image* image = texture.image;
        if (image->textureId != 0) continue;  // already made again (named twice)
        const bool later = texture.awaiting || (texture.repeat && texelsOnFirstDraw);
        if (!nameTexture(image, texture.repeat, later)) continue;
        if (!later) {
            glBindTexture(GL_TEXTURE_2D, image->textureId);
            storeTexels(image, texture.repeat);
        }
    }
    if (boundImage_ != nullptr && boundImage_->textureId == 0) {
        boundImage_ = nullptr;
        setTexturing(false);
    }
    glBindTexture(GL_TEXTURE_2D, boundImage_ != nullptr ? boundImage_->textureId : 0);
    return ready;
}

// ---- Read-back ----------------------------------------------------------------

bool GlRendererBase::prepareRead(int& x, int& y, int& w, int& h) {
    if (screenImage == nullptr || deviceLost_) return false;
    supplyTexels(screenImage);  // a texture of the screen image keeps the pixels it was bound with
    if (w == 0) w = width;
    if (h == 0) h = height;
    x = clipSpan(x, w, width);
    y = clipSpan(y, h, height);
    screenImage->SetSize(w, h, 24);
    return screenImage->pixels != nullptr && w != 0 && h != 0;
}

// ---- Frame pictures -------------------------------------------------------------

void clearGlErrors() {
    // A few flags at most are set at a time; a lost context reports its
    // loss at every call.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

bool pictureViewport(int (&viewport)[4]) {
    GLint values[4] = {};
    glGetIntegerv(GL_VIEWPORT, values);
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    for (int i = 0; i < 4; ++i) viewport[i] = values[i];
    const int w = viewport[2], h = viewport[3];
    return w > 0 && h > 0 && w <= largest && h <= largest;
}

void allocatePictureTexture(int w, int h, int internalFormat, int format, int clampWrap) {
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, static_cast<GLenum>(format),
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, clampWrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, clampWrap);
}
