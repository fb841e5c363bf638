// A stand-in renderer for the browser build until the shader renderer is in:
// clears the canvas to the demo's background and draws nothing else.
#include <GLES2/gl2.h>

#include "render/Renderer.h"

namespace {
class ClearOnlyRenderer final : public Renderer {
public:
    void Init(int w, int h) override { SetViewport(0, 0, w, h, 0); }
    void Shutdown() override {}
    void BeginFrame() override { Clear(); }
    void EndFrame() override {}
    void DrawMesh(Mesh*) override {}
    void DrawQuad(Vec4, Vec4, Vec4) override {}
    void Begin2D() override {}
    void End2D() override {}
    void SetMaterial(Material*) override {}
    void BindTexture(Image*, int) override {}
    void SetLight(int, Light*) override {}
    void SetMatrix(Matrix4*, int) override {}
    void Clear() override {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void ResetState() override {}
    void SetViewport(int x, int y, int w, int h, int) override { glViewport(x, y, w, h); }
    void SetPerspective(float, float, float, float) override {}
    void SetCamera(Camera*) override {}
    Image* ReadPixels(int, int, int, int) override { return nullptr; }
    void DrawText(int, int, const char*, ...) override {}
};
}  // namespace

Renderer* createWebRenderer() {
    return new ClearOnlyRenderer();
}
