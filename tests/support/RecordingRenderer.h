// RecordingRenderer: a Renderer that draws nothing and records every call with
// its arguments in a CallLog. BeginFrame and ResetState call the other
// operations through the interface, as the OpenGL renderer does, so their
// inner calls are recorded too.
#pragma once

#include <memory>

#include "render/Renderer.h"
#include "tests/support/CallLog.h"

class Image;

class RecordingRenderer : public Renderer {
public:
    // Records into `log` when given, otherwise into a log of its own.
    explicit RecordingRenderer(CallLog* log = nullptr);
    // Records "~Renderer".
    ~RecordingRenderer() override;

    CallLog& Log() { return *log_; }

    // What each records (besides the op name):
    // ints {width, height}
    void Init(int width, int height) override;
    void Shutdown() override;
    void DeviceLost() override;
    // returns true
    bool DeviceRestored() override;
    // then Clear, Begin2D, End2D
    void BeginFrame() override;
    void EndFrame() override;
    // ptrs {mesh}; ints {vertCount, 0 for null}
    void DrawMesh(Mesh* mesh) override;
    // vecs {rect, texOrigin, texSize}
    void DrawQuad(Vec4 rect, Vec4 texOrigin, Vec4 texSize) override;
    void Begin2D() override;
    void End2D() override;
    // ptrs {material}; for a material also vecs {color, ambient, specular,
    // emission} and floats {shininess}, copied at the call
    void SetMaterial(Material* material) override;
    // ptrs {image}; ints {mode}
    void BindTexture(Image* image, int mode) override;
    // ints {index}; ptrs {light}; for a light vecs {position, diffuse, ambient, specular}
    void SetLight(int index, Light* light) override;
    // ptrs {matrix}; ints {mode}; for a matrix floats = its 16 elements
    void SetMatrix(Matrix4* matrix, int mode) override;
    void Clear() override;
    // then SetMatrix(null, 0), SetLight(0..7, null), BindTexture(null, 0), SetMaterial(null)
    void ResetState() override;
    // ints {x, y, width, height, unused}
    void SetViewport(int x, int y, int width, int height, int unused) override;
    // floats {fov, aspect, near, far}
    void SetPerspective(float fovDegrees, float aspect, float zNear, float zFar) override;
    // ptrs {camera}; vecs {eye, target, up}
    void SetCamera(Camera* camera) override;
    // ints {x, y, width, height}; returns an image of the Init size (24 bits)
    Image* ReadPixels(int x, int y, int width, int height) override;
    // ints {width, height}; zeroes `out` and returns true for the Init size
    bool ReadFrameBgrx(uint8_t* out, int width, int height) override;
    // ints {x, y}; text = the formatted text, cut at 255 characters
    void DrawText(int x, int y, const char* format, ...) override
        __attribute__((format(printf, 4, 5)));
    // ints {on}
    void SetKeepAspect(bool on) override;

private:
    CallLog ownLog_;
    CallLog* log_;
    int width_ = 0;
    int height_ = 0;
    std::unique_ptr<Image> screen_;
};
