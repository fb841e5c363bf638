// Every renderer wrapper passes every call of the Renderer interface on: the
// renderer behind a wrapper sees the same calls, with the same arguments and
// in the same order, as a renderer the script drives directly. A wrapper that
// drops or changes a call fails here.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "engine/resources/Image.h"
#include "engine/resources/Mesh.h"
#include "render/FrameCache.h"
#include "render/FramePicture.h"
#include "render/SkipInvisible.h"
#include "tests/support/RecordingRenderer.h"

namespace {

constexpr int W = 64, H = 48;

// A picture store that keeps nothing; the script below never repeats a
// frame, so the cache never asks it for a picture.
class NoPicture final : public FramePicture {
public:
    bool Save() override { return false; }
    void PutBack() override {}
    void Release() override {}
    void Forget() override {}
};

// One call as text: its name and every argument but the addresses (a
// wrapper may pass a copy of a record).
std::string describe(const Call& call) {
    std::ostringstream out;
    out << call.op << " i";
    for (int64_t v : call.ints) out << ' ' << v;
    out << " f";
    for (float v : call.floats) out << ' ' << v;
    out << " v";
    for (const Vec4& v : call.vecs) out << ' ' << v.x << ',' << v.y << ',' << v.z << ',' << v.w;
    out << " t " << call.text;
    return out.str();
}

std::vector<std::string> describeAll(const CallLog& log) {
    std::vector<std::string> all;
    for (const Call& call : log.calls) all.push_back(describe(call));
    return all;
}

// Calls every operation of the interface once, with arguments that tell the
// calls apart, and checks what the queries return.
void driveEveryCall(Renderer& r) {
    Mesh mesh;
    mesh.Allocate(3);
    Image image(2, 2, 32);
    image.AllocatePixels();
    Material material;
    material.color = {0.5f, 0.25f, 0.125f, 1.0f};
    material.shininess = 7.0f;
    Light light;
    light.position = {1, 2, 3, 0};
    Matrix4 matrix;
    matrix.m[12] = 9.0f;
    Camera camera;
    camera.eye = {4, 5, 6};

    r.SetKeepAspect(true);
    r.Init(W, H);
    r.SetViewport(1, 2, W - 1, H - 2, 0);
    r.BeginFrame();
    r.SetPerspective(45.0f, 4.0f / 3.0f, 1.0f, 100.0f);
    r.SetCamera(&camera);
    r.SetMatrix(&matrix, MATRIX_MODELVIEW);
    r.SetLight(3, &light);
    r.SetMaterial(&material);
    r.BindTexture(&image, 1);
    r.DrawMesh(&mesh);
    r.Begin2D();
    r.DrawQuad({1, 2, 3, 4}, {0, 0, 0, 0}, {1, 1, 0, 0});
    r.End2D();
    r.DrawText(5, 6, "%s %d", "text", 7);
    r.Clear();
    r.ResetState();
    EXPECT_NE(r.ReadPixels(0, 0, 0, 0), nullptr);
    std::vector<uint8_t> frame(W * H * 4, 0xAB);
    EXPECT_TRUE(r.ReadFrameBgrx(frame.data(), W, H));
    EXPECT_EQ(frame[0], 0);
    r.BindTexture(&image, -1);
    r.EndFrame();
    r.DeviceLost();
    EXPECT_TRUE(r.DeviceRestored());
    r.BeginFrame();
    r.EndFrame();
    r.Shutdown();
}

struct Wrapper {
    const char* name;
    Renderer* (*wrap)(Renderer* inner);
};

class WrapperCalls : public testing::TestWithParam<Wrapper> {};

TEST_P(WrapperCalls, TheRendererBehindSeesEveryCallAsMade) {
    CallLog direct;
    {
        RecordingRenderer plain(&direct);
        driveEveryCall(plain);
    }
    CallLog behind;
    {
        std::unique_ptr<Renderer> wrapped(GetParam().wrap(new RecordingRenderer(&behind)));
        ASSERT_NE(wrapped, nullptr);
        driveEveryCall(*wrapped);
    }
    EXPECT_EQ(describeAll(behind), describeAll(direct));
}

INSTANTIATE_TEST_SUITE_P(
    Wrappers, WrapperCalls,
    testing::Values(Wrapper{"SkipInvisible", createSkipInvisibleRenderer},
                    Wrapper{"FrameCache",
                            [](Renderer* inner) {
                                return createFrameCacheRenderer(inner, new NoPicture());
                            }},
                    Wrapper{"Both",
                            [](Renderer* inner) {
                                return createSkipInvisibleRenderer(
                                    createFrameCacheRenderer(inner, new NoPicture()));
                            }}),
    [](const testing::TestParamInfo<Wrapper>& info) { return std::string(info.param.name); });

}  // namespace
