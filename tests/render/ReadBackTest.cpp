// The renderers' read-back and letterboxing on real Mesa, for both renderers
// (OpenGL 1.1 and ES 2.0 shaders): the keep-aspect frame with its black
// bars, resizes, ReadPixels' packed rows and ReadFrameBgrx.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <tuple>
#include <vector>

#include "render/FrameArea.h"
#include "tests/render/RendererFixture.h"

namespace {

// ---- Keep-aspect -------------------------------------------------------------

TEST(KeepAspectArea, LargestCentredFourThreeRectangle) {
    struct Case {
        int x, y, w, h;
        FrameArea area;
    };
    const Case cases[] = {
        {0, 0, 800, 600, {0, 0, 800, 600}},     {0, 0, 1920, 1080, {240, 0, 1440, 1080}},
        {0, 0, 1280, 1024, {0, 32, 1280, 960}}, {0, 0, 2560, 1080, {560, 0, 1440, 1080}},
        {0, 0, 1000, 400, {233, 0, 533, 400}},  {0, 0, 801, 600, {0, 0, 800, 600}},
        {10, 20, 400, 400, {10, 70, 400, 300}}, {0, 0, 1, 1, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const FrameArea a = keepAspectArea(c.x, c.y, c.w, c.h);
        EXPECT_EQ(std::make_tuple(a.x, a.y, a.width, a.height),
                  std::make_tuple(c.area.x, c.area.y, c.area.width, c.area.height))
            << c.w << " x " << c.h;
    }
}

class KeepAspect : public ::testing::TestWithParam<Backend> {};

// The overlay's middle quarter lands in the middle quarter of the centred
// 4:3 frame; outside the frame the bars stay black through the clear.
TEST_P(KeepAspect, OverlayInTheCentredFrameWithBlackBars) {
    LogCapture log;
    RendererWindow window(GetParam(), 1000, 400, true);  // frame 533 x 400 at x = 233
    ASSERT_TRUE(window.opened) << log.Text();
    Renderer& r = *window.renderer;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{233, 0, 533, 400}));
    // The 3D projection is 4:3 whatever the window.
    if (window.gl != nullptr) {
        float projection[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        EXPECT_NEAR(projection[5] / projection[0], 4.0f / 3.0f, 1e-5f);
    } else {
        const Mat4& projection = window.es->Projection();
        EXPECT_NEAR(projection.m[5] / projection.m[0], 4.0f / 3.0f, 1e-5f);
    }

    r.BeginFrame();
    r.Begin2D();
    r.BindTexture(nullptr, 0);
    r.SetMaterial(nullptr);
    r.DrawQuad(Vec4(160, 120, 320, 240), Vec4(0, 0, 0), Vec4(1, 1, 0));
    r.DrawQuad(Vec4(-50, -50, 800, 80), Vec4(0, 0, 0), Vec4(1, 1, 0));  // spills off the frame
    r.End2D();
    const Image* screen = r.ReadPixels(0, 0, 0, 0);
    const std::array<int, 3> white = {255, 255, 255}, black = {0, 0, 0};
    EXPECT_EQ(pixelOf(screen, 233 + 533 / 2, 200), white);
    EXPECT_EQ(pixelOf(screen, 233 + 140, 110), white);
    EXPECT_EQ(pixelOf(screen, 233 + 130, 200), CLEAR_RGB);
    EXPECT_EQ(pixelOf(screen, 233, 0), white);  // the spilling quad, cut at the frame
    EXPECT_EQ(pixelOf(screen, 233 + 532, 399), CLEAR_RGB);
    for (int x : {0, 100, 232, 766, 999}) {
        for (int y : {0, 10, 200, 399}) EXPECT_EQ(pixelOf(screen, x, y), black) << x << ", " << y;
    }
}

// A resize reaches the renderer as SetViewport with the new window size;
// the frame and its bars follow it.
TEST_P(KeepAspect, ResizeLetterboxesTheNewSize) {
    LogCapture log;
    RendererWindow window(GetParam(), 640, 480, true);
    ASSERT_TRUE(window.opened) << log.Text();
    Renderer& r = *window.renderer;
    r.SetViewport(0, 0, 640, 240, 0);  // the lower half of the drawable, 8:3
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{160, 0, 320, 240}));
    r.BeginFrame();
    const Image* screen = r.ReadPixels(0, 0, 0, 0);
    const std::array<int, 3> black = {0, 0, 0};
    EXPECT_EQ(pixelOf(screen, 100, 400), black);
    EXPECT_EQ(pixelOf(screen, 500, 479), black);
    EXPECT_EQ(pixelOf(screen, 320, 400), CLEAR_RGB);
    r.SetViewport(0, 0, 640, 480, 0);  // back to 4:3: no bars
    r.BeginFrame();
    screen = r.ReadPixels(0, 0, 0, 0);
    EXPECT_EQ(pixelOf(screen, 100, 400), CLEAR_RGB);
}

INSTANTIATE_FOR_BOTH_RENDERERS(KeepAspect);

// ---- Read-back -------------------------------------------------------------------

class ReadBack : public RendererPicture {};

TEST_P(ReadBack, ReadPixelsIsTightlyPackedBottomRowFirstAndStaysInTheDrawable) {
    // Bottom row red, the row above it green, via scissored clears.
    glEnable(GL_SCISSOR_TEST);
    glClearColor(1, 0, 0, 1);
    glScissor(0, 0, W, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 1, 0, 1);
    glScissor(0, 1, W, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);

    const Image* region = r().ReadPixels(0, 0, 5, 2);
    ASSERT_EQ(region->width, 5);
    ASSERT_EQ(region->height, 2);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(region->pixels[i * 3], 255) << i;  // row 0 (bottom): red
        EXPECT_EQ(region->pixels[i * 3 + 1], 0) << i;
        EXPECT_EQ(region->pixels[15 + i * 3], 0) << i;  // row 1 straight after: green
        EXPECT_EQ(region->pixels[15 + i * 3 + 1], 255) << i;
    }

    struct Case {
        int x, y, w, h, expectW, expectH;
    };
    for (const Case c :
         {Case{0, 0, 0, 0, W, H}, Case{630, 470, 100, 100, 10, 10}, Case{-5, -5, 10, 10, 5, 5},
          Case{W, 0, 10, 10, 0, 10}, Case{0, 0, W + 1, H + 1, W, H}, Case{0, 0, -4, 4, 0, 4}}) {
        const Image* image = r().ReadPixels(c.x, c.y, c.w, c.h);
        EXPECT_EQ(image->width, c.expectW) << c.x << "," << c.y << " " << c.w << "x" << c.h;
        EXPECT_EQ(image->height, c.expectH) << c.x << "," << c.y << " " << c.w << "x" << c.h;
    }
    // The bottom-left corner read through a clipped region is still the red row.
    const Image* corner = r().ReadPixels(-5, -5, 10, 10);
    EXPECT_EQ(corner->pixels[0], 255);
    EXPECT_EQ(corner->pixels[1], 0);
}

TEST_P(ReadBack, ReadFrameBgrxHoldsTheSamePixelsAsReadPixelsAndOnlyForTheWholeDrawable) {
    // Four clear colours in the four quarters, so a swapped channel, a
    // flipped row order or a shifted row shows.
    glEnable(GL_SCISSOR_TEST);
    const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0.5f, 0.25f}};
    for (int q = 0; q < 4; ++q) {
        glClearColor(colours[q][0], colours[q][1], colours[q][2], 1);
        glScissor((q % 2) * W / 2, (q / 2) * H / 2, W / 2, H / 2);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);

    std::vector<uint8_t> bgrx(size_t(W) * H * 4, 7);
    ASSERT_TRUE(r().ReadFrameBgrx(bgrx.data(), W, H));
    const Image* rgb = r().ReadPixels(0, 0, 0, 0);
    ASSERT_EQ(rgb->width, W);
    ASSERT_EQ(rgb->height, H);
    size_t differing = 0;
    for (size_t i = 0; i < size_t(W) * H; ++i) {
        differing += bgrx[4 * i] != rgb->pixels[3 * i + 2] ||
                     bgrx[4 * i + 1] != rgb->pixels[3 * i + 1] ||
                     bgrx[4 * i + 2] != rgb->pixels[3 * i];
    }
    EXPECT_EQ(differing, 0u);

    // Any other size is refused and the buffer is left alone.
    std::vector<uint8_t> other(size_t(W) * H * 4, 7);
    EXPECT_FALSE(r().ReadFrameBgrx(other.data(), W / 2, H));
    EXPECT_FALSE(r().ReadFrameBgrx(other.data(), W, H + 1));
    EXPECT_FALSE(r().ReadFrameBgrx(nullptr, W, H));
    EXPECT_TRUE(std::all_of(other.begin(), other.end(), [](uint8_t b) { return b == 7; }));
}

INSTANTIATE_FOR_BOTH_RENDERERS(ReadBack);

}  // namespace
