// The invisible-draw filter: tracks the alpha of the last material applied
// and drops DrawMesh and DrawQuad while it is 0 or below.
#include "render/SkipInvisible.h"

#include "engine/Scene.h"
#include "render/ForwardingRenderer.h"

namespace {
class SkipInvisibleRenderer final : public ForwardingRenderer {
public:
    using ForwardingRenderer::ForwardingRenderer;

    void Init(int width, int height) override {
        Inner().Init(width, height);
        alpha_ = 1.0f;  // Init leaves the current colour white
    }
    void DrawMesh(Mesh* mesh) override {
        if (visible()) Inner().DrawMesh(mesh);
    }
    void DrawQuad(Vec4 rect, Vec4 texOrigin, Vec4 texSize) override {
        if (visible()) Inner().DrawQuad(rect, texOrigin, texSize);
    }
    void SetMaterial(Material* material) override {
        Inner().SetMaterial(material);
        alpha_ = material != nullptr ? material->color.w : 1.0f;
    }
    void ResetState() override {
        Inner().ResetState();
        alpha_ = 1.0f;  // ends with the default material
    }

private:
    // Colour alpha is clamped to 0 before the alpha test, and a texture can
    // only lower it further, so alpha <= 0 draws nothing. NaN draws.
    bool visible() const { return !(alpha_ <= 0.0f); }

    float alpha_ = 1.0f;  // alpha of the current colour
};
}  // namespace

Renderer* createSkipInvisibleRenderer(Renderer* inner) {
    return inner != nullptr ? new SkipInvisibleRenderer(inner) : nullptr;
}
