// Gles2Renderer: the Renderer on OpenGL ES 2.0 (GLSL ES 1.00, also WebGL 1).
// It keeps the state OpenGL 1.1's fixed function keeps for GLRenderer (the
// matrix stacks, eight lights, the material and current colour, texturing,
// lighting and depth switches) and draws the same picture from one shader
// pair: per-vertex lighting as OpenGL 1.1 computes it, texture modulate,
// alpha test in the shader. Main thread only, with an ES 2.0 context current.
#pragma once

#include <cstdint>
#include <vector>

#include "render/GlRendererBase.h"
#include "render/MatrixMath.h"
#include "render/gles2/Gles2Program.h"

class Image;

class Gles2Renderer : public GlRendererBase {
public:
    // Touches no GL state.
    Gles2Renderer();

    void Init(int width, int height) override;
    // Deletes the program and buffers while the context is still current.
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

    // The state the fixed function would hold, readable by tests and by the
    // frame picture.
    const Mat4& ModelView() const { return modelView_.back(); }
    const Mat4& Projection() const { return projection_.back(); }
    bool LightingOn() const { return lighting_; }
    bool DepthTestOn() const { return depthTest_; }
    // The matrix mode SetMatrix(…, 0) works on (GL_MODELVIEW 0x1700 or
    // GL_PROJECTION 0x1701).
    int MatrixMode() const { return matrixMode_; }
    void SetMatrixMode(int mode) { matrixMode_ = mode; }
    // The current colour, as glColor4f sets it.
    void SetColour(float r, float g, float b, float a);

    // Draws `vertices` (x, y, z, s, t each) as a triangle list with the
    // current state and texture; every drawing operation ends here.
    void DrawTriangles(const float* vertices, int count);
    // Draws texture `picture` over the whole viewport, (0, 0) to (s, t) of
    // it, with its texels replacing the colour and no lighting, depth test,
    // blending, alpha test or texture matrix; every kept state and the
    // texture binding are as they were afterwards. The frame picture's
    // put-back.
    void DrawPicture(uint32_t picture, float s, float t);

protected:
    // Colour images get the mipmap chain GLU would build, made on the CPU;
    // 8-bit images become white luminance-alpha textures.
    void storeMipmaps(Image* image, bool alpha) override;
    void storeAlpha(Image* image) override;
    int clampWrap() const override;
    void setTexturing(bool on) override { texturing_ = on; }
    void forgetDeviceObjects() override;
    bool restoreDeviceObjects() override;

private:
    struct LightState {
        bool on = false;
        Vec4 eyePosition;  // transformed by the model-view of SetLight
        Vec4 diffuse, ambient, specular;
    };

    std::vector<Mat4> modelView_{mat4Identity()};
    std::vector<Mat4> projection_{mat4Identity()};
    std::vector<Mat4> textureMatrix_{mat4Identity()};
    int matrixMode_ = MATRIX_MODELVIEW;
    LightState lights_[8];
    Vec4 colour_{1, 1, 1, 1};
    Vec4 specular_{0, 0, 0, 1};
    Vec4 emission_{0, 0, 0, 1};
    float shininess_ = 0.0f;
    bool lighting_ = true;
    bool depthTest_ = true;
    bool texturing_ = true;
    int textureMode_ = 1;         // the texture unit: 1 modulates the colour, 2 replaces it
    bool samplePicture_ = false;  // DrawPicture's texture is bound, not an image's
    float alphaRef_ = 0.1f;       // fragments below it are dropped; below 0 keeps all

    bool ready_ = false;  // Init made the buffer and the first program
    // Every draw's vertices go into one buffer, one after the other; when
    // the next ones do not fit, the buffer gets fresh storage (the driver
    // keeps the old one for the draws that still read it), twice as large
    // when they take more than half of it.
    uint32_t buffer_ = 0;
    size_t bufferBytes_ = 0;               // its storage, 0 before the first draw
    size_t bufferUsed_ = 0;                // bytes of it the draws since then took
    std::vector<ShaderProgram> programs_;  // by programIndex, built when first asked for
    std::vector<bool> programTried_;
    std::vector<float> scratch_;     // vertices of quads and text
    std::vector<uint8_t> readBack_;  // RGBA rows of ReadPixels

    // The program and buffer of Init, and the GL switches it sets.
    void makeDeviceObjects();
    // Deletes the programs and the buffer, when there are any.
    void deleteDeviceObjects();
    // Copies `bytes` of vertices into the buffer, which stays bound, and
    // returns the offset where they start.
    size_t streamVertices(const void* vertices, size_t bytes);
    std::vector<Mat4>& currentStack();
    const ShaderProgram* program(ProgramVariant variant);
    bool applyState(bool withNormals);
};

// A new Gles2Renderer for the Base's renderer factory.
Renderer* createGles2Renderer();

class FramePicture;
// The frame cache's picture on the context of `renderer` (not owned; it must
// outlive the picture): the viewport copied into a texture of its own size
// and drawn back with DrawPicture.
FramePicture* createGles2FramePicture(Gles2Renderer* renderer);
