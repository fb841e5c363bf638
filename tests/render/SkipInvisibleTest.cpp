// The invisible-draw filter: passes every call on in order, and leaves out
// meshes and quads while the applied material's alpha is 0 or below.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Scene.h"
#include "render/SkipInvisible.h"
#include "tests/support/RecordingRenderer.h"

namespace {

TEST(SkipInvisible, PassesEveryOtherCallOnWithItsArguments) {
    CallLog log;
    std::unique_ptr<Renderer> r(createSkipInvisibleRenderer(new RecordingRenderer(&log)));
    Camera camera;
    Light light;
    Matrix4 matrix;
    r->Init(640, 480);
    r->BeginFrame();
    r->SetCamera(&camera);
    r->SetLight(2, &light);
    r->SetMatrix(&matrix, 0x1701);
    r->BindTexture(nullptr, -1);
    r->SetViewport(1, 2, 3, 4, 0);
    r->SetPerspective(30, 1.5f, 0.1f, 400);
    r->DrawText(5, 6, "%d%%", 42);
    r->ReadPixels(0, 0, 0, 0);
    r->ResetState();
    r->SetKeepAspect(false);
    r->EndFrame();
    r->Shutdown();
    r.reset();
    EXPECT_EQ(log.Ops(),
              (std::vector<std::string>{
                  "Init",           "BeginFrame", "Clear",      "Begin2D",     "End2D",
                  "SetCamera",      "SetLight",   "SetMatrix",  "BindTexture", "SetViewport",
                  "SetPerspective", "DrawText",   "ReadPixels", "ResetState",  "SetMatrix",
                  "SetLight",       "SetLight",   "SetLight",   "SetLight",    "SetLight",
                  "SetLight",       "SetLight",   "SetLight",   "BindTexture", "SetMaterial",
                  "SetKeepAspect",  "EndFrame",   "Shutdown",   "~Renderer"}));
    EXPECT_EQ(log.Find("SetLight")->ints[0], 2);
    EXPECT_EQ(log.Find("SetMatrix")->ints[0], 0x1701);
    EXPECT_EQ(log.Find("BindTexture")->ints[0], -1);
    EXPECT_EQ(log.Find("SetKeepAspect")->ints[0], 0);
    EXPECT_EQ(log.Find("DrawText")->text, "42%");
    EXPECT_EQ(log.Find("SetPerspective")->floats, (std::vector<float>{30, 1.5f, 0.1f, 400}));
}

TEST(SkipInvisible, DropsDrawsOnlyWhileTheAlphaIsZeroOrBelow) {
    CallLog log;
    std::unique_ptr<Renderer> r(createSkipInvisibleRenderer(new RecordingRenderer(&log)));
    Material m;
    struct Step {
        float alpha;  // NAN-free: the colour alpha of the applied material
        bool drawn;
    };
    const Step steps[] = {{1.0f, true},  {0.0f, false},  {0.05f, true},     {-0.0000007f, false},
                          {1.01f, true}, {-0.0f, false}, {0.0000001f, true}};
    for (const Step& s : steps) {
        m.color = Vec4(1, 1, 1, s.alpha);
        r->SetMaterial(&m);
        log.Clear();
        r->DrawQuad(Vec4(0, 0, 10, 10), Vec4(1, 1, 0), Vec4(1, 1, 0));
        r->DrawMesh(nullptr);
        EXPECT_EQ(log.Size(), s.drawn ? 2u : 0u) << "alpha " << s.alpha;
    }
    // A later change of the record does not count until it is applied again.
    m.color.w = 0.0f;
    r->SetMaterial(&m);
    m.color.w = 1.0f;
    log.Clear();
    r->DrawQuad(Vec4(0, 0, 10, 10), Vec4(1, 1, 0), Vec4(1, 1, 0));
    EXPECT_EQ(log.Size(), 0u);
    // The default material and ResetState are opaque.
    r->SetMaterial(nullptr);
    log.Clear();
    r->DrawMesh(nullptr);
    EXPECT_EQ(log.Size(), 1u);
    r->SetMaterial(&m);
    m.color.w = 0.0f;
    r->SetMaterial(&m);
    r->ResetState();
    log.Clear();
    r->DrawMesh(nullptr);
    EXPECT_EQ(log.Size(), 1u);
}

TEST(SkipInvisible, NullInnerGivesNull) {
    EXPECT_EQ(createSkipInvisibleRenderer(nullptr), nullptr);
}

}  // namespace
