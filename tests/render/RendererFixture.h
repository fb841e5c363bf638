// Shared pieces of the renderer tests on real Mesa (under Xvfb): a window
// with a current context and an initialised renderer of either kind, the
// OpenGL 1.1 renderer or the one on OpenGL ES 2.0 shaders, so that a test of
// the picture runs as a table over both; pixel reads and small meshes.
#pragma once

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Scene.h"
#include "engine/resources/Image.h"
#include "engine/resources/Mesh.h"
#include "platform/Platform.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/gl/GLRenderer.h"
#include "render/gles2/Gles2Renderer.h"
#include "tests/support/LogCapture.h"

enum class Backend { Gl11, Gles2 };

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::Gl11 ? "Gl11" : "Gles2";
}

#define INSTANTIATE_FOR_BOTH_RENDERERS(suite)                                                    \
    INSTANTIATE_TEST_SUITE_P(Renderers, suite, ::testing::Values(Backend::Gl11, Backend::Gles2), \
                             backendName)

// The light blue of Init as 8-bit RGB.
constexpr std::array<int, 3> CLEAR_RGB = {93, 125, 179};

// The pixel at (x, y from the top) of a read-back image (rows bottom first).
inline std::array<int, 3> pixelOf(const Image* image, int x, int yFromTop) {
    const int row = image->height - 1 - yFromTop;
    const uint8_t* p = image->pixels + (static_cast<size_t>(row) * image->width + x) * 3;
    return {p[0], p[1], p[2]};
}

// A window with a current context of the backend's kind and its renderer,
// initialised (keep-aspect as asked).
class RendererWindow {
public:
    RendererWindow(Backend backend, int w, int h, bool keepAspect = false)
        : platform(backend == Backend::Gl11 ? createSdlPlatform() : createSdlGles2Platform()) {
        if (backend == Backend::Gl11) {
            gl = new GLRenderer();
            renderer.reset(gl);
        } else {
            es = new Gles2Renderer();
            renderer.reset(es);
        }
        opened = platform->OpenWindow(w, h, false);
        renderer->SetKeepAspect(keepAspect);
        if (opened) renderer->Init(w, h);
    }
    ~RendererWindow() {
        if (opened) renderer->Shutdown();
        renderer.reset();
        platform->CloseWindow(false);
    }

    Image* fontImage() const { return gl != nullptr ? gl->fontImage : es->fontImage; }
    Image* screenImage() const { return gl != nullptr ? gl->screenImage : es->screenImage; }
    void setTexelsOnFirstDraw(bool on) {
        if (gl != nullptr) gl->texelsOnFirstDraw = on;
        if (es != nullptr) es->texelsOnFirstDraw = on;
    }

    std::unique_ptr<Platform> platform;
    std::unique_ptr<Renderer> renderer;
    GLRenderer* gl = nullptr;  // whichever the backend made
    Gles2Renderer* es = nullptr;
    bool opened = false;
};

// A 640 x 480 window per test, of the parameter's kind.
class RendererPicture : public ::testing::TestWithParam<Backend> {
protected:
    static constexpr int W = 640;
    static constexpr int H = 480;

    void SetUp() override {
        window = std::make_unique<RendererWindow>(GetParam(), W, H);
        ASSERT_TRUE(window->opened) << log.Text();
        log.Clear();
    }
    void TearDown() override { window.reset(); }

    Renderer& r() { return *window->renderer; }
    const Image* screen() { return r().ReadPixels(0, 0, 0, 0); }
    // Unlit, untested drawing straight in clip space: the overlay mode with
    // an identity projection.
    void enterClipSpace() {
        r().Begin2D();
        r().SetMatrix(nullptr, GL_PROJECTION);
    }
    // The current colour through the interface (with the default material).
    void setColour(float red, float green, float blue, float alpha) {
        Material m{};
        m.color = Vec4(red, green, blue, alpha);
        m.specular = Vec4(0, 0, 0, 1);
        m.shininess = 0.0f;
        m.emission = Vec4(0, 0, 0, 1);
        r().SetMaterial(&m);
    }

    LogCapture log;
    std::unique_ptr<RendererWindow> window;
};

// Two triangles covering the view under identity matrices, facing +z.
inline void makeFullViewMesh(Mesh& mesh) {
    mesh.Allocate(6);
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 6; ++i) {
        mesh.verts[i].position = Vec4(corners[i][0], corners[i][1], 0);
        mesh.verts[i].normal = Vec4(0, 0, 1);
        mesh.verts[i].u = (corners[i][0] + 1) / 2;
        mesh.verts[i].v = (corners[i][1] + 1) / 2;
    }
}

// A w x h image of `bits` whose bytes count up by 7.
inline std::unique_ptr<Image> makeImage(int w, int h, int bits) {
    auto image = std::make_unique<Image>();
    image->SetSize(w, h, bits);
    image->AllocatePixels();
    for (int i = 0; i < w * h * image->bytesPerPixel; ++i) image->pixels[i] = uint8_t(i * 7);
    return image;
}

// A w x h image of `bits` with every pixel `texel` (its first bits/8 bytes).
inline std::unique_ptr<Image> makeSolid(int w, int h, int bits, std::array<uint8_t, 4> texel) {
    auto image = makeImage(w, h, bits);
    for (int i = 0; i < w * h; ++i) {
        for (int k = 0; k < image->bytesPerPixel; ++k) {
            image->pixels[i * image->bytesPerPixel + k] = texel[k];
        }
    }
    return image;
}

// The OpenGL 1.1 renderer alone in a 640 x 480 window, for its GL state.
class GlRendererTest : public ::testing::Test {
protected:
    static constexpr int W = 640;
    static constexpr int H = 480;

    void SetUp() override {
        window = std::make_unique<RendererWindow>(Backend::Gl11, W, H);
        ASSERT_TRUE(window->opened) << log.Text();
        log.Clear();
    }
    void TearDown() override { window.reset(); }

    GLRenderer& r() { return *window->gl; }

    LogCapture log;
    std::unique_ptr<RendererWindow> window;
};

inline GLint getInt(GLenum what) {
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

inline GLint texParam(GLenum what) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, what, &value);
    return value;
}

inline GLint levelParam(int level, GLenum what) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &value);
    return value;
}

inline void expectMatrix(GLenum which, const std::array<float, 16>& expected) {
    float m[16];
    glGetFloatv(which, m);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-5f) << "element " << i;
}

constexpr std::array<float, 16> IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
