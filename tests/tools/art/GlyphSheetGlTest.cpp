// The glyph sheet on the GL renderer: one glyph of each band drawn with the
// greeting printer's texture coordinates, at the printer's own size and
// magnified, leaves ink inside its quad and lets no neighbouring glyph
// bleed in: the picture equals the one drawn from a sheet holding only that
// glyph.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/Image.h"
#include "engine/resources/Manager.h"
#include "platform/Platform.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/gl/GLRenderer.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/LogCapture.h"

namespace {

// The clear colour of the renderer as 8-bit RGB.
constexpr std::array<int, 3> CLEAR_RGB = {93, 125, 179};

class GlyphSheetGl : public ::testing::TestWithParam<int> {
protected:
    static constexpr int W = 640, H = 480;  // one overlay unit per pixel

    void SetUp() override {
        platform.reset(createSdlPlatform());
        ASSERT_TRUE(platform->OpenWindow(W, H, false));
        renderer.Init(W, H);
        LogCapture log;
        sheet = static_cast<Image*>(resourceManager.Load(
            RES_IMAGE, (std::string(buildpaths::dataDir()) + "/images/font2.tga").c_str()));
        ASSERT_NE(sheet->pixels, nullptr) << log.Text();
        sheet->textureId = 0;  // each test has its own context
    }
    void TearDown() override {
        if (platform) platform->CloseWindow(false);
    }

    // Draws character n into the rectangle (x, y, size, size) exactly as the
    // greeting printer does, and reads the frame back.
    const Image* draw(Image* image, int n, float x, float y, float size) {
        renderer.BeginFrame();
        renderer.Begin2D();
        renderer.SetMaterial(nullptr);
        renderer.BindTexture(image, 0);
        renderer.DrawQuad(
            Vec4(x, y, size, size),
            Vec4((n - 32) / 16.0f + 1.0f / 128.0f, std::trunc((n - 32) / 16.0f) / 12.0f, 0),
            Vec4(1.0f / 16.0f, 2.0f / 27.0f, 0));
        renderer.End2D();
        return renderer.ReadPixels(0, 0, 0, 0);
    }

    std::unique_ptr<Platform> platform;
    GLRenderer renderer;
    Image* sheet = nullptr;
};

// Pixels (x, y from the top) of the frame that are not the clear colour.
int inkCount(const Image* frame, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p =
                frame->pixels + (size_t(frame->height - 1 - y) * frame->width + x) * 3;
            count += !(p[0] == CLEAR_RGB[0] && p[1] == CLEAR_RGB[1] && p[2] == CLEAR_RGB[2]);
        }
    }
    return count;
}

TEST_P(GlyphSheetGl, GlyphInkStaysInsideItsQuadWithoutNeighbours) {
    const int n = GetParam();
    const int cellW = sheet->width / 16;
    const int cellX = ((n - 32) % 16) * cellW;
    const double bandTop = ((n - 32) / 16) * sheet->height / 12.0;

    // The window the printer samples for this glyph; it reaches 1/128 of the
    // sheet into the next cell.
    const int winX0 = cellX + sheet->width / 128, winX1 = winX0 + cellW;
    const int winY0 = int(std::ceil(bandTop)), winY1 = int(bandTop + sheet->height * 2.0 / 27.0);
    auto alphaAt = [&](const Image* image, int x, int y) {
        return image->pixels[(size_t(y) * image->width + x) * 4 + 3];
    };
    // The glyph has ink there and keeps clear of the window's edges (ink at
    // an edge would be cut off).
    int ink = 0, inkAtEdge = 0;
    for (int y = winY0; y < winY1; ++y) {
        for (int x = winX0; x < winX1; ++x) {
            if (alphaAt(sheet, x, y) == 0) continue;
            ++ink;
            inkAtEdge += x == winX0 || x == winX1 - 1 || y == winY0 || y == winY1 - 1;
        }
    }
    EXPECT_GT(ink, 0);
    EXPECT_EQ(inkAtEdge, 0);

    // The same sheet with everything outside the window wiped: if any other
    // ink reached the quad, the two pictures would differ.
    Image alone(*sheet);
    for (int y = 0; y < alone.height; ++y)
        for (int x = 0; x < alone.width; ++x)
            if (x < winX0 || x >= winX1 || y < winY0 || y >= winY1)
                std::fill_n(alone.pixels + (size_t(y) * alone.width + x) * 4, 4, uint8_t(0));

    // 12 units is the printer's size (at this window size it reaches the
    // smallest mipmap level the greetings use), 120 shows the sheet's texels.
    for (int size : {12, 120}) {
        const int x0 = 200, y0 = 150;
        const Image* frame = draw(sheet, n, float(x0), float(y0), float(size));
        const std::vector<uint8_t> withNeighbours(frame->pixels, frame->pixels + W * H * 3);
        EXPECT_GT(inkCount(frame, x0, y0, x0 + size, y0 + size), size * size / 10)
            << char(n) << " at " << size;
        EXPECT_EQ(inkCount(frame, 0, 0, W, H), inkCount(frame, x0, y0, x0 + size, y0 + size))
            << char(n) << " at " << size << ": ink outside the quad";
        frame = draw(&alone, n, float(x0), float(y0), float(size));
        int differing = 0;
        for (size_t i = 0; i < withNeighbours.size(); ++i)
            differing += withNeighbours[i] != frame->pixels[i];
        EXPECT_EQ(differing, 0) << char(n) << " at " << size << ": a neighbour bleeds in";
    }
}

// One broad glyph per band, with inky neighbours on both sides and below.
INSTANTIATE_TEST_SUITE_P(OnePerBand, GlyphSheetGl, ::testing::Values('#', '8', 'M', 'W', 'm', 'w'),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string("band") + std::to_string((info.param - 32) / 16);
                         });

}  // namespace
