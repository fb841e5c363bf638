// The renderers' life on a GL context: a lost context and a new one in its
// place (the same frame drawn again, pixel for pixel, for both renderers,
// alone and behind the frame cache), a show that runs on through the loss
// (its frames after the new context are those of a run that never lost
// one), and Init called again on one context (no GL object of the earlier
// Init left behind).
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

// The warm light from the upper right both scenes below are lit by.
Light warmLight() {
    Light light{};
    light.position = Vec4(0.3f, 0.5f, 1.0f, 0.0f);
    light.diffuse = Vec4(0.9f, 0.7f, 0.5f, 1.0f);
    light.ambient = Vec4(0.1f, 0.1f, 0.2f, 1.0f);
    light.specular = Vec4(1, 1, 1, 1);
    return light;
}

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
        light = warmLight();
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

// What a show does to the renderer frame by frame, frame k at show time k:
// state that stays set at a moment of its own (a projection, a texture
// matrix, a light), an overlay backdrop every frame repeats (the frame
// cache keeps its picture), a quad that moves and fades frame by frame, an
// image first bound at a later moment, a lit mesh that turns, and text.
struct RunningShow {
    static constexpr int STATE_FRAME = 5;  // the state that stays is set here
    static constexpr int LATE_FRAME = 6;   // the late image is first bound here

    std::unique_ptr<Image> backdrop = makeImage(64, 32, 32);
    std::unique_ptr<Image> skin = makeImage(16, 16, 24);
    std::unique_ptr<Image> late = makeSolid(8, 8, 32, {250, 40, 90, 255});
    std::unique_ptr<Image> glyphs = makeImage(32, 16, 8);
    Mesh mesh;
    Light light{};
    Light second{};
    Material fade{};
    Matrix4 textureShift{};

    RunningShow() {
        makeFullViewMesh(mesh);
        light = warmLight();
        second = light;
        second.position = Vec4(-0.5f, 0.2f, 0.8f, 0.0f);
        second.diffuse = Vec4(0.2f, 0.3f, 0.9f, 1.0f);
        fade.color = Vec4(1.0f, 1.0f, 1.0f, 1.0f);
        fade.specular = Vec4(0, 0, 0, 1);
        fade.emission = Vec4(0, 0, 0, 1);
        textureShift.m[12] = 0.25f;
        textureShift.m[13] = 0.5f;
    }

    void frame(Renderer& r, int k) {
        if (k == STATE_FRAME) {
            r.SetPerspective(35.0f, 1.4f, 0.5f, 60.0f);
            r.SetMatrix(&textureShift, MATRIX_TEXTURE);
        }
        r.BeginFrame();
        if (k == STATE_FRAME) r.SetLight(3, &second);  // under the frame's identity
        r.Begin2D();
        r.SetMaterial(nullptr);
        r.BindTexture(backdrop.get(), 0);
        r.DrawQuad(Vec4(0, 0, 640, 480), Vec4(0, 0, 0), Vec4(2, 1, 0));
        // The fade steps once a frame, as the show's fades do.
        fade.color.w = 1.0f - 0.08f * static_cast<float>(k);
        r.SetMaterial(&fade);
        r.BindTexture(glyphs.get(), 0);
        r.DrawQuad(Vec4(40.0f + 12.0f * static_cast<float>(k), 300, 96, 48), Vec4(0, 0, 0),
                   Vec4(1, 1, 0));
        if (k >= LATE_FRAME) {
            r.BindTexture(late.get(), 0);
            r.DrawQuad(Vec4(500, 40, 60, 60), Vec4(0, 0, 0), Vec4(1, 1, 0));
        }
        r.End2D();
        r.SetLight(2, &light);
        r.SetMaterial(nullptr);
        r.BindTexture(skin.get(), 0);
        Matrix4 place{};
        place.m[12] = 0.05f * static_cast<float>(k);
        place.m[14] = -3.0f;
        r.SetMatrix(&place, MATRIX_MODELVIEW);
        r.DrawMesh(&mesh);
        r.Begin2D();
        r.DrawText(20, 30, "frame %d", k);
        r.End2D();
        r.EndFrame();
    }
};

// How the context goes and comes back around a run: which context the
// frames without one meet (a context that is thrown away later, where calls
// work and come to nothing, or none at all, where every name is 0), and
// whether the renderer hears of the loss and of the new context at once or
// a frame late, as a page hears of them by an event after a frame.
struct Loss {
    const char* name;
    bool noContext;
    bool toldLate;
};

constexpr Loss LOSSES[] = {
    {"a context thrown away later, told at once", false, false},
    {"a context thrown away later, told a frame late", false, true},
    {"no context, told a frame late", true, true},
};

// Makes contexts on the current window, sharing nothing with each other,
// current in place of the window's own; puts that back and deletes them at
// the end.
class StandInContexts {
public:
    StandInContexts() : window_(SDL_GL_GetCurrentWindow()), own_(SDL_GL_GetCurrentContext()) {}
    ~StandInContexts() {
        SDL_GL_MakeCurrent(window_, own_);
        for (SDL_GLContext context : made_) SDL_GL_DeleteContext(context);
    }
    // A new context, current from now on; false when none can be made.
    bool makeNew() {
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        SDL_GLContext context = SDL_GL_CreateContext(window_);
        if (context == nullptr) return false;
        made_.push_back(context);
        return SDL_GL_MakeCurrent(window_, context) == 0;
    }
    void makeNone() { SDL_GL_MakeCurrent(window_, nullptr); }
    // Deletes every context made but the current one.
    void throwAwayOthers() {
        SDL_GLContext current = SDL_GL_GetCurrentContext();
        for (SDL_GLContext& context : made_) {
            if (context == current || context == nullptr) continue;
            SDL_GL_DeleteContext(context);
            context = nullptr;
        }
    }

private:
    SDL_Window* window_;
    SDL_GLContext own_;
    std::vector<SDL_GLContext> made_;
};

TEST_P(DeviceLife, AShowRunningThroughALossDrawsItsOwnFramesOnTheNewContext) {
    constexpr int FRAMES = 12;
    constexpr int GONE = 3;  // the context goes before this frame
    constexpr int BACK = 8;  // a new one is current before this frame
    // Frames compared: the renderer knows of the new context by then.
    constexpr int COMPARED = BACK + 1;
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "behind the frame cache" : "alone");
        const auto open = [&](RendererWindow& window) {
            if (!cached) return;
            FramePicture* picture =
                window.gl != nullptr ? createGlFramePicture() : createGles2FramePicture(window.es);
            window.renderer.reset(createFrameCacheRenderer(window.renderer.release(), picture));
        };
        std::vector<std::vector<uint8_t>> expected(FRAMES);
        {
            RendererWindow window(GetParam(), 320, 240);
            ASSERT_TRUE(window.opened) << log.Text();
            open(window);
            RunningShow show;
            for (int k = 0; k < FRAMES; ++k) {
                show.frame(*window.renderer, k);
                if (k >= COMPARED) expected[k] = pixelsOf(*window.renderer);
            }
            window.renderer->Shutdown();
        }
        for (const Loss& loss : LOSSES) {
            SCOPED_TRACE(loss.name);
            RendererWindow window(GetParam(), 320, 240);
            ASSERT_TRUE(window.opened) << log.Text();
            open(window);
            Renderer& r = *window.renderer;
            RunningShow show;
            StandInContexts contexts;
            for (int k = 0; k < FRAMES; ++k) {
                if (k == GONE) {
                    if (loss.noContext) {
                        contexts.makeNone();
                    } else {
                        ASSERT_TRUE(contexts.makeNew()) << SDL_GetError();
                    }
                }
                if (k == GONE + (loss.toldLate ? 1 : 0)) r.DeviceLost();
                if (k == BACK) {
                    ASSERT_TRUE(contexts.makeNew()) << SDL_GetError();
                    contexts.throwAwayOthers();
                }
                if (k == BACK + (loss.toldLate ? 1 : 0)) {
                    ASSERT_TRUE(r.DeviceRestored()) << log.Text();
                }
                show.frame(r, k);
                if (k > GONE + 1 && k < BACK) {
                    // Nothing to read without a context: the screen image
                    // as it was, and no frame.
                    r.ReadPixels(0, 0, 0, 0);
                    std::vector<uint8_t> frame(320 * 240 * 4, 7);
                    EXPECT_FALSE(r.ReadFrameBgrx(frame.data(), 320, 240));
                    EXPECT_EQ(frame[0], 7);
                }
                if (k >= COMPARED) {
                    EXPECT_EQ(differingBytes(pixelsOf(r), expected[k]), 0u) << "frame " << k;
                }
            }
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            r.Shutdown();  // on the new context, before the window's own is current again
        }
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
