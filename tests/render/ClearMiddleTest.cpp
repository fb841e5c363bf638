// A quad whose texture has a fully transparent middle (the demo's border over
// the whole screen) is drawn as the cells around it, for both renderers: the
// picture is the one the whole quad draws, in windows where the texture is
// magnified, near 1:1, framed by bars, and so small that the quad is drawn
// whole; and where OpenGL counts the fragments it shades, far fewer are.
#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/render/RendererFixture.h"

namespace {

// 640 x 480 like the demo's border: an opaque coloured rim 32 texels wide
// with a glow fading inwards over 16 more, and alpha 0 within.
std::unique_ptr<Image> makeScreenBorder() {
    constexpr int W = 640, H = 480, RIM = 32, GLOW = 16;
    auto image = std::make_unique<Image>(W, H, 32);
    image->AllocatePixels();
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const int inside = std::min({x + 1, W - x, y + 1, H - y}) - RIM;
            uint8_t* texel = image->pixels + (static_cast<size_t>(y) * W + x) * 4;
            texel[0] = static_cast<uint8_t>(255 - x / 3);
            texel[1] = static_cast<uint8_t>(y / 2);
            texel[2] = static_cast<uint8_t>((x * y) % 251);
            texel[3] = inside <= 0      ? 255
                       : inside <= GLOW ? static_cast<uint8_t>(240 * (GLOW - inside) / GLOW)
                                        : 0;
        }
    }
    return image;
}

struct WindowCase {
    const char* name;
    int w, h;
    bool keepAspect;
};

class ClearMiddle : public ::testing::TestWithParam<std::tuple<Backend, WindowCase>> {
protected:
    LogCapture log;
};

// The fragments a draw shades, where the context can count them (-1 where not).
class ShadedFragments {
public:
    ShadedFragments() {
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (extensions == nullptr ||
            std::string(extensions).find("GL_ARB_pipeline_statistics_query") == std::string::npos) {
            return;
        }
        gen_ = reinterpret_cast<Gen>(SDL_GL_GetProcAddress("glGenQueries"));
        begin_ = reinterpret_cast<Begin>(SDL_GL_GetProcAddress("glBeginQuery"));
        end_ = reinterpret_cast<End>(SDL_GL_GetProcAddress("glEndQuery"));
        result_ = reinterpret_cast<Result>(SDL_GL_GetProcAddress("glGetQueryObjectuiv"));
        if (gen_ != nullptr) gen_(1, &query_);
    }
    bool available() const { return query_ != 0 && begin_ && end_ && result_; }
    template <typename Draw>
    long count(Draw draw) {
        if (!available()) return -1;
        begin_(FRAGMENT_SHADER_INVOCATIONS, query_);
        draw();
        end_(FRAGMENT_SHADER_INVOCATIONS);
        GLuint value = 0;
        result_(query_, GL_QUERY_RESULT_VALUE, &value);
        return static_cast<long>(value);
    }

private:
    static constexpr GLenum FRAGMENT_SHADER_INVOCATIONS = 0x82F4;
    static constexpr GLenum GL_QUERY_RESULT_VALUE = 0x8866;
    using Gen = void (*)(GLsizei, GLuint*);
    using Begin = void (*)(GLenum, GLuint);
    using End = void (*)(GLenum);
    using Result = void (*)(GLuint, GLenum, GLuint*);
    Gen gen_ = nullptr;
    Begin begin_ = nullptr;
    End end_ = nullptr;
    Result result_ = nullptr;
    GLuint query_ = 0;
};

TEST_P(ClearMiddle, QuadsAroundItDrawTheWholeQuadsPicture) {
    const auto [backend, c] = GetParam();
    RendererWindow window(backend, c.w, c.h, c.keepAspect);
    ASSERT_TRUE(window.opened) << log.Text();
    Renderer& r = *window.renderer;
    GlRendererBase& base = window.gl != nullptr ? static_cast<GlRendererBase&>(*window.gl)
                                                : static_cast<GlRendererBase&>(*window.es);
    auto border = makeScreenBorder();
    auto backdrop = makeImage(64, 64, 32);
    Material tint{};
    tint.color = Vec4(1.0f, 0.9f, 0.8f, 0.85f);
    tint.specular = Vec4(0, 0, 0, 1);
    tint.emission = Vec4(0, 0, 0, 1);

    ShadedFragments fragments;
    auto frame = [&](bool skip, long& borderFragments) {
        base.skipClearAreas = skip;
        r.BeginFrame();
        r.Begin2D();
        r.SetMaterial(nullptr);
        r.BindTexture(backdrop.get(), 0);
        r.DrawQuad(Vec4(0, 0, 640, 480), Vec4(0, 0, 0), Vec4(3, 2, 0));
        r.SetMaterial(&tint);
        r.BindTexture(border.get(), 0);
        borderFragments = fragments.count(
            [&] { r.DrawQuad(Vec4(0, 0, 640, 480), Vec4(0, 0, 0), Vec4(1, 1, 0)); });
        // Mirrored and flipped, over part of the screen.
        r.DrawQuad(Vec4(100, 80, 300, 200), Vec4(1, 1, 0), Vec4(-1, -1, 0));
        r.BindTexture(nullptr, 0);
        r.End2D();
        r.EndFrame();
        const Image* shot = r.ReadPixels(0, 0, 0, 0);
        return std::vector<uint8_t>(shot->pixels, shot->pixels + shot->width * shot->height * 3);
    };
    long wholeFragments = 0, cellFragments = 0;
    const std::vector<uint8_t> whole = frame(false, wholeFragments);
    const std::vector<uint8_t> cells = frame(true, cellFragments);
    ASSERT_EQ(cells.size(), whole.size());

    int most = 0;
    double squares = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        const int d = std::abs(int(cells[i]) - int(whole[i]));
        most = std::max(most, d);
        squares += double(d) * d;
    }
    const double mse = squares / double(whole.size());
    const double db = mse == 0 ? 999.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
    std::printf("%s: PSNR %.1f dB, largest difference %d; border fragments %ld of %ld\n", c.name,
                db, most, cellFragments, wholeFragments);
    EXPECT_LE(most, 2);
    EXPECT_GE(db, 60.0);

    if (wholeFragments > 0) {
        // Where the middle is left out, the rim and glow are what is shaded.
        const bool split = c.w >= 320;
        if (split) {
            EXPECT_LT(cellFragments, wholeFragments / 2);
        } else {
            EXPECT_EQ(cellFragments, wholeFragments);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ClearMiddle,
    ::testing::Combine(::testing::Values(Backend::Gl11, Backend::Gles2),
                       ::testing::Values(WindowCase{"Overlay1to1", 640, 480, false},
                                         WindowCase{"Magnified", 1024, 768, false},
                                         WindowCase{"WideWithBars", 900, 500, true},
                                         WindowCase{"TooSmallToSplit", 200, 150, false})),
    [](const ::testing::TestParamInfo<std::tuple<Backend, WindowCase>>& info) {
        return std::string(std::get<0>(info.param) == Backend::Gl11 ? "Gl11_" : "Gles2_") +
               std::get<1>(info.param).name;
    });

}  // namespace
