// The invisible-draw filter leaves out meshes and quads while the applied
// material's alpha is 0 or below (WrapperCallsTest checks that it passes
// every other call on).
#include <gtest/gtest.h>

#include <memory>

#include "engine/Scene.h"
#include "render/SkipInvisible.h"
#include "tests/support/RecordingRenderer.h"

namespace {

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
