// The invisible-draw filter: tracks the alpha of the last material applied
// and drops DrawMesh and DrawQuad while it is 0 or below.
#include "demo/SkipInvisible.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "render/Renderer.h"

namespace {
class SkipInvisibleRenderer final : public Renderer {
public:
    explicit SkipInvisibleRenderer(Renderer* inner) : inner_(inner) {}

    void Init(int width, int height) override {
        inner_->Init(width, height);
        alpha_ = 1.0f;  // Init leaves the current colour white
    }
    void Shutdown() override { inner_->Shutdown(); }
    void BeginFrame() override { inner_->BeginFrame(); }
    void EndFrame() override { inner_->EndFrame(); }
    void DrawMesh(Mesh* mesh) override {
        if (visible()) inner_->DrawMesh(mesh);
    }
    void DrawQuad(Vec4 rect, Vec4 texOrigin, Vec4 texSize) override {
        if (visible()) inner_->DrawQuad(rect, texOrigin, texSize);
    }
    void Begin2D() override { inner_->Begin2D(); }
    void End2D() override { inner_->End2D(); }
    void SetMaterial(Material* material) override {
        inner_->SetMaterial(material);
        alpha_ = material != nullptr ? material->color.w : 1.0f;
    }
    void BindTexture(Image* image, int mode) override { inner_->BindTexture(image, mode); }
    void SetLight(int index, Light* light) override { inner_->SetLight(index, light); }
    void SetMatrix(Matrix4* matrix, int mode) override { inner_->SetMatrix(matrix, mode); }
    void Clear() override { inner_->Clear(); }
    void ResetState() override {
        inner_->ResetState();
        alpha_ = 1.0f;  // ends with the default material
    }
    void SetViewport(int x, int y, int width, int height, int unused) override {
        inner_->SetViewport(x, y, width, height, unused);
    }
    void SetPerspective(float fovDegrees, float aspect, float zNear, float zFar) override {
        inner_->SetPerspective(fovDegrees, aspect, zNear, zFar);
    }
    void SetCamera(Camera* camera) override { inner_->SetCamera(camera); }
    Image* ReadPixels(int x, int y, int width, int height) override {
        return inner_->ReadPixels(x, y, width, height);
    }
    bool ReadFrameBgrx(uint8_t* out, int width, int height) override {
        return inner_->ReadFrameBgrx(out, width, height);
    }
    void DrawText(int x, int y, const char* format, ...) override {
        char text[256];
        va_list args;
        va_start(args, format);
        formatDrawText(text, format, args);
        va_end(args);
        inner_->DrawText(x, y, "%s", text);
    }
    void SetKeepAspect(bool on) override { inner_->SetKeepAspect(on); }

private:
    // Colour alpha is clamped to 0 before the alpha test, and a texture can
    // only lower it further, so alpha <= 0 draws nothing. NaN draws.
    bool visible() const { return !(alpha_ <= 0.0f); }

    std::unique_ptr<Renderer> inner_;
    float alpha_ = 1.0f;  // alpha of the current colour
};
}  // namespace

Renderer* createSkipInvisibleRenderer(Renderer* inner) {
    return inner != nullptr ? new SkipInvisibleRenderer(inner) : nullptr;
}
