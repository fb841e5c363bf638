// ForwardingRenderer: a Renderer that passes every call on to another one.
// Wrappers in front of a renderer derive from it and override only the calls
// they change, so no call of the interface can be left out by mistake.
// Header only: the demo's own wrappers use it without the GL libraries.
// Main thread only.
#pragma once

#include <cstdarg>
#include <memory>

#include "render/Renderer.h"

class ForwardingRenderer : public Renderer {
public:
    // Takes `inner` (owned, not null).
    explicit ForwardingRenderer(Renderer* inner) : inner_(inner) {}

    void Init(int width, int height) override { inner_->Init(width, height); }
    void Shutdown() override { inner_->Shutdown(); }
    void DeviceLost() override { inner_->DeviceLost(); }
    bool DeviceRestored() override { return inner_->DeviceRestored(); }
    void BeginFrame() override { inner_->BeginFrame(); }
    void EndFrame() override { inner_->EndFrame(); }
    void DrawMesh(Mesh* mesh) override { inner_->DrawMesh(mesh); }
    void DrawQuad(Vec4 rect, Vec4 texOrigin, Vec4 texSize) override {
        inner_->DrawQuad(rect, texOrigin, texSize);
    }
    void Begin2D() override { inner_->Begin2D(); }
    void End2D() override { inner_->End2D(); }
    void SetMaterial(Material* material) override { inner_->SetMaterial(material); }
    void BindTexture(Image* image, int mode) override { inner_->BindTexture(image, mode); }
    void SetLight(int index, Light* light) override { inner_->SetLight(index, light); }
    void SetMatrix(Matrix4* matrix, int mode) override { inner_->SetMatrix(matrix, mode); }
    void Clear() override { inner_->Clear(); }
    void ResetState() override { inner_->ResetState(); }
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
    // Formats the text once (cut at 255 characters) and hands it to DrawTextLine.
    void DrawText(int x, int y, const char* format, ...) final
        __attribute__((format(printf, 4, 5))) {
        char text[256];
        va_list args;
        va_start(args, format);
        formatDrawText(text, format, args);
        va_end(args);
        DrawTextLine(x, y, text);
    }
    void SetKeepAspect(bool on) override { inner_->SetKeepAspect(on); }

protected:
    // DrawText with its text formatted: passes it on unchanged.
    virtual void DrawTextLine(int x, int y, const char* text) {
        inner_->DrawText(x, y, "%s", text);
    }

    Renderer& Inner() { return *inner_; }

private:
    std::unique_ptr<Renderer> inner_;
};
