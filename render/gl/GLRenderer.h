// GLRenderer: the Renderer on OpenGL 1.1 fixed function and GLU, with lazy
// texture upload and a small built-in bitmap font (the shared part in
// GlRendererBase). Main thread only, with the platform's GL context current.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/Scene.h"
#include "render/GlRendererBase.h"
#include "render/MatrixMath.h"

class Image;

class GLRenderer : public GlRendererBase {
public:
    // Touches no GL state; every member is valid only after Init.
    GLRenderer();

    void Init(int width, int height) override;
    void Shutdown() override;
    void BeginFrame() override;
    void EndFrame() override;
    void DrawMesh(Mesh* mesh) override;
    void DrawQuad(Vec4 rect, Vec4 texOrigin, Vec4 texSize) override;
    void Begin2D() override;
    void End2D() override;
    void SetMaterial(Material* material) override;
    void SetLight(int index, Light* light) override;
    void SetMatrix(Matrix4* matrix, int mode) override;
    void Clear() override;
    void SetPerspective(float fovDegrees, float aspect, float zNear, float zFar) override;
    void SetCamera(Camera* camera) override;
    Image* ReadPixels(int x, int y, int width, int height) override;
    bool ReadFrameBgrx(uint8_t* out, int width, int height) override;
    void DrawText(int x, int y, const char* format, ...) override
        __attribute__((format(printf, 4, 5)));

protected:
    // Colour images mipmapped through GLU, 8-bit images as alpha textures.
    void storeMipmaps(Image* image, bool alpha) override;
    void storeAlpha(Image* image) override;
    int clampWrap() const override;
    void setTexturing(bool on) override;
    void forgetDeviceObjects() override;
    bool restoreDeviceObjects() override;

private:
    // What OpenGL keeps between frames, kept here too to give a new context
    // after a lost one: the projection outside the overlay and the texture
    // matrix (the model-view matrix is loaded anew by every frame's Clear),
    // the lights, the material and whether texturing is on.
    struct LightRecord {
        bool on = false;
        Light light;
        float eyePosition[4] = {0, 0, 1, 0};  // the position as the model-view of SetLight left it
    };
    Mat4 projection_ = mat4Identity();
    Mat4 textureMatrix_ = mat4Identity();
    LightRecord lights_[8];
    bool defaultMaterial_ = true;
    Material material_;
    bool texturing_ = true;
    int overlayDepth_ = 0;  // Begin2D levels open: the projection then is the overlay's
    // While the context is lost, the model-view stack OpenGL would hold
    // (from identity, as every frame's Clear leaves it), for the lights.
    std::vector<Mat4> modelView_;

    // The switches and functions Init sets, which no call changes for good.
    void applyFixedState();
    // Reads the projection (outside the overlay) or the texture matrix back
    // from OpenGL into the copy kept here.
    void keepMatrix(int mode);
    // While lost: what SetMatrix does to the matrix of `mode` (0 the
    // model-view), on the copies kept here.
    void multiplyKept(const Matrix4* matrix, int mode);
};

// A new GLRenderer for the Base's renderer factory.
Renderer* createGlRenderer();

class FramePicture;
// The frame cache's picture on the GL context of a GLRenderer (see FrameCache.h).
FramePicture* createGlFramePicture();
