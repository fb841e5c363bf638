// The renderers' life on a GL context: a lost context and a new one in its
// place (the same frame drawn again, pixel for pixel, for both renderers,
// alone and behind the frame cache), and Init called again on one context
// (no GL object of the earlier Init left behind).
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "render/FrameCache.h"
#include "render/FramePicture.h"
#include "tests/render/RendererFixture.h"

namespace {

// A new context on the current window, sharing nothing with the one before,
// made current in its place: to the renderer every object it made is gone,
// as after a lost device. The old context stays alive (its platform deletes
// it) and becomes current again at the end.
class ContextSwap {
public:
    ContextSwap() : window_(SDL_GL_GetCurrentWindow()), old_(SDL_GL_GetCurrentContext()) {
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        fresh_ = SDL_GL_CreateContext(window_);
        if (fresh_ != nullptr) SDL_GL_MakeCurrent(window_, fresh_);
    }
    ~ContextSwap() {
        SDL_GL_MakeCurrent(window_, old_);
        if (fresh_ != nullptr) SDL_GL_DeleteContext(fresh_);
    }
    bool made() const { return fresh_ != nullptr; }

private:
    SDL_Window* window_;
    SDL_GLContext old_;
    SDL_GLContext fresh_ = nullptr;
};

// What one frame draws with: state set once before the first frame (a
// projection, a light, a material, a texture matrix) and images bound in it.
struct FrameContent {
    std::unique_ptr<Image> backdrop = makeImage(64, 32, 32);  // mipmapped RGBA, repeating
    std::unique_ptr<Image> skin = makeImage(16, 16, 24);      // mipmapped RGB
    Mesh mesh;
    Light light{};
    Material material{};
    Matrix4 textureShift{};
    Matrix4 place{};

    FrameContent() {
        makeFullViewMesh(mesh);
        light.position = Vec4(0.3f, 0.5f, 1.0f, 0.0f);
        light.diffuse = Vec4(0.9f, 0.7f, 0.5f, 1.0f);
        light.ambient = Vec4(0.1f, 0.1f, 0.2f, 1.0f);
        light.specular = Vec4(1, 1, 1, 1);
        material.color = Vec4(0.8f, 0.9f, 0.6f, 0.9f);
        material.specular = Vec4(0.5f, 0.5f, 0.5f, 1.0f);
        material.shininess = 12.0f;
        material.emission = Vec4(0.05f, 0.0f, 0.1f, 1.0f);
        textureShift.m[12] = 0.25f;  // s moves by a quarter
        textureShift.m[13] = 0.5f;
        place.m[12] = 0.2f;
        place.m[14] = -3.0f;
    }

    // The state the frames take as given.
    void setUp(Renderer& r) {
        r.SetPerspective(40.0f, 1.5f, 0.5f, 50.0f);
        r.SetLight(2, &light);
        r.SetMaterial(&material);
        r.SetMatrix(&textureShift, MATRIX_TEXTURE);
    }

    // An overlay backdrop, a lit and textured mesh in 3D, a line of text.
    void draw(Renderer& r) {
        r.BeginFrame();
        r.Begin2D();
        r.BindTexture(backdrop.get(), 0);
        r.DrawQuad(Vec4(0, 0, 640, 480), Vec4(0, 0, 0), Vec4(2, 1, 0));
        r.End2D();
        r.BindTexture(skin.get(), 0);
        r.SetMatrix(&place, MATRIX_MODELVIEW);
        r.DrawMesh(&mesh);
        r.Begin2D();
        r.DrawText(20, 30, "lost and found %d", 42);
        r.End2D();
        r.EndFrame();
    }
};

std::vector<uint8_t> pixelsOf(Renderer& r) {
    const Image* image = r.ReadPixels(0, 0, 0, 0);
    return {image->pixels, image->pixels + image->width * image->height * 3};
}

size_t differingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i] ? 1 : 0;
    return count;
}

class DeviceLife : public ::testing::TestWithParam<Backend> {
protected:
    LogCapture log;
};

TEST_P(DeviceLife, AfterALostContextTheSameFrameDrawsAsBeforeOnTheNewOne) {
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "behind the frame cache" : "alone");
        // 640 x 400 keeping 4:3: black bars beside the frame.
        RendererWindow window(GetParam(), 640, 400, true);
        ASSERT_TRUE(window.opened) << log.Text();
        if (cached) {
            FramePicture* picture =
                window.gl != nullptr ? createGlFramePicture() : createGles2FramePicture(window.es);
            window.renderer.reset(createFrameCacheRenderer(window.renderer.release(), picture));
        }
        Renderer& r = *window.renderer;
        FrameContent content;
        content.setUp(r);
        // A few frames, so that the cache keeps a picture of the backdrop.
        for (int i = 0; i < 3; ++i) content.draw(r);
        const std::vector<uint8_t> before = pixelsOf(r);
        ASSERT_GT(differingBytes(before, std::vector<uint8_t>(before.size(), before[0])), 10000u)
            << "the frame shows too little";

        r.DeviceLost();
        EXPECT_EQ(content.backdrop->textureId, 0u);
        EXPECT_EQ(content.skin->textureId, 0u);
        ContextSwap swap;
        ASSERT_TRUE(swap.made()) << SDL_GetError();
        ASSERT_TRUE(r.DeviceRestored()) << log.Text();
        EXPECT_NE(content.backdrop->textureId, 0u);
        for (int i = 0; i < 3; ++i) {
            content.draw(r);
            EXPECT_EQ(differingBytes(pixelsOf(r), before), 0u) << "frame " << i << " after";
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        r.Shutdown();  // on the new context, before the old one is current again
    }
}

TEST_P(DeviceLife, InitOnTheNewContextInsteadOfARestoreStartsAfresh) {
    RendererWindow window(GetParam(), 320, 240);
    ASSERT_TRUE(window.opened) << log.Text();
    Renderer& r = *window.renderer;
    FrameContent content;
    content.setUp(r);
    content.draw(r);
    const std::vector<uint8_t> before = pixelsOf(r);

    r.DeviceLost();
    ContextSwap swap;
    ASSERT_TRUE(swap.made()) << SDL_GetError();
    r.Init(320, 240);  // the font image of the first Init is gone now
    content.setUp(r);
    content.draw(r);
    EXPECT_EQ(differingBytes(pixelsOf(r), before), 0u);
    // A restore after all has nothing of the old images left to make again.
    EXPECT_TRUE(r.DeviceRestored());
    content.draw(r);
    EXPECT_EQ(differingBytes(pixelsOf(r), before), 0u);
    r.Shutdown();
}

// Every texture, buffer and program name a context has among the first few
// hundred: what the renderer keeps alive there.
int liveObjects() {
    int count = 0;
    for (GLuint name = 1; name < 400; ++name) {
        count += glIsTexture(name) ? 1 : 0;
        // Mesa has both in its OpenGL 1.1-compatible contexts too.
        using IsName = GLboolean (*)(GLuint);
        static auto isBuffer = reinterpret_cast<IsName>(SDL_GL_GetProcAddress("glIsBuffer"));
        static auto isProgram = reinterpret_cast<IsName>(SDL_GL_GetProcAddress("glIsProgram"));
        if (isBuffer != nullptr) count += isBuffer(name) ? 1 : 0;
        if (isProgram != nullptr) count += isProgram(name) ? 1 : 0;
    }
    return count;
}

TEST_P(DeviceLife, InitAgainLeavesNoObjectOfTheFirstBehind) {
    RendererWindow window(GetParam(), 320, 240);
    ASSERT_TRUE(window.opened) << log.Text();
    Renderer& r = *window.renderer;
    FrameContent content;
    int counts[3] = {};
    for (int& count : counts) {
        r.Init(320, 240);
        content.setUp(r);
        content.draw(r);
        count = liveObjects();
    }
    EXPECT_GT(counts[0], 0);
    EXPECT_EQ(counts[1], counts[0]);
    EXPECT_EQ(counts[2], counts[0]);
}

INSTANTIATE_FOR_BOTH_RENDERERS(DeviceLife);

}  // namespace
