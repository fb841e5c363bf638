// GLRenderer: the Renderer on OpenGL 1.1 fixed function and GLU, with lazy
// texture upload and a small built-in bitmap font. Main thread only, with the
// platform's GL context current.
#pragma once

#include <cstdint>
#include <vector>

#include "render/Renderer.h"

class Image;

class GLRenderer : public Renderer {
public:
    int32_t width;  // drawable size given to Init
    int32_t height;
    Image* fontImage;    // 128 x 64 alpha image of the built-in font; owned
    Image* screenImage;  // width x height RGB target of ReadPixels; owned
    bool keepAspect;     // frames keep 4:3 in the window (SetKeepAspect); off by default
    int32_t windowX, windowY, windowWidth, windowHeight;  // the rectangle of SetViewport
    int32_t frameX, frameY, frameWidth, frameHeight;      // the viewport frames are drawn in

    // Touches no GL state; every member is valid only after Init.
    GLRenderer();
    // Frees the two images; their textures go with the GL context.
    ~GLRenderer() override;

    void Init(int width, int height) override;
    void Shutdown() override;
    void BeginFrame() override;
    void EndFrame() override;
    void DrawMesh(Mesh* mesh) override;
    void DrawQuad(Vec4 rect, Vec4 texOrigin, Vec4 texSize) override;
    void Begin2D() override;
    void End2D() override;
    void SetMaterial(Material* material) override;
    void BindTexture(Image* image, int mode) override;
    void SetLight(int index, Light* light) override;
    void SetMatrix(Matrix4* matrix, int mode) override;
    void Clear() override;
    void ResetState() override;
    void SetViewport(int x, int y, int width, int height, int unused) override;
    void SetPerspective(float fovDegrees, float aspect, float zNear, float zFar) override;
    void SetCamera(Camera* camera) override;
    Image* ReadPixels(int x, int y, int width, int height) override;
    bool ReadFrameBgrx(uint8_t* out, int width, int height) override;
    void DrawText(int x, int y, const char* format, ...) override
        __attribute__((format(printf, 4, 5)));
    void SetKeepAspect(bool on) override;

    // Makes a texture from the image's pixels (24: mipmapped RGB, 32:
    // mipmapped RGBA, other: one-level alpha), stores its name in textureId
    // and logs it; repeat picks GL_REPEAT over GL_CLAMP. No pixels: nothing.
    void UploadTexture(Image* image, bool repeat);
    // Deletes the image's texture if it has one; textureId is left as it is.
    void DeleteTexture(Image* image);

    // On (the default), BindTexture gives a new image its texture name and
    // logs the upload at once but hands the texels to GL only before the
    // first draw while the texture is bound: the timeline binds large
    // pictures long before they show (the invisible-draw filter drops those
    // draws), and building their mipmap chains was the dearest part of the
    // first frame. Every pixel drawn is the same while an image's pixels stay
    // as they were at its first bind, which callers keep already: a texture
    // never followed its image. Off uploads at the first bind, as the plain
    // call stream does.
    bool texelsOnFirstDraw = true;

private:
    std::vector<uint32_t> awaitingTexels_;  // names still waiting for their texels
    Image* boundImage_ = nullptr;           // the image of the last BindTexture, or null

    bool nameTexture(Image* image);
    void storeTexels(Image* image, bool repeat);
    void supplyTexels(Image* image);
    void clearBars();
};

// Writes the built-in font into a 128 x 64, 8-bit image with zeroed pixels:
// 255 on every set glyph pixel, other pixels untouched.
void fontWriteImage(Image* image);

// One corner of a glyph's quad: overlay position and font texture coordinate.
struct GlyphCorner {
    float x, y, s, t;
};
// Receives the four corners of one glyph, in the order they are drawn.
using GlyphSink = void (*)(void* context, const GlyphCorner* quad);
// Lays `text` out with the built-in font from pen (x, y), one quad per
// character that is not a space, in text order.
void fontLayoutText(int x, int y, const char* text, GlyphSink sink, void* context);

// The largest area of aspect 4:3 centred in the rectangle (x, y, w, h), as
// {x, y, width, height}; sides are rounded to whole pixels.
struct FrameArea {
    int32_t x, y, width, height;
};
FrameArea keepAspectArea(int32_t x, int32_t y, int32_t w, int32_t h);

// A new GLRenderer for the Base's renderer factory.
Renderer* createGlRenderer();

class FramePicture;
// The frame cache's picture on the GL context of a GLRenderer (see FrameCache.h).
FramePicture* createGlFramePicture();
