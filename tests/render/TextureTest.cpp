// The renderers' textures on real Mesa: the OpenGL 1.1 renderer's upload
// formats, filters and wrap modes; the mipmap chain made on the CPU against
// GLU's; for both renderers (OpenGL 1.1 and ES 2.0 shaders) the deferred
// texels, deletion, the texture environment and alpha test, the built-in
// font and its text; the OpenGL 1.1 renderer's text layout (through GL
// feedback).
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "render/Mipmaps.h"
#include "tests/render/RendererFixture.h"

namespace {

// ---- Upload (OpenGL 1.1) -------------------------------------------------------

struct UploadCase {
    int bits;
    GLint internalFormat;
    GLint minFilter;
    GLint magFilter;
    bool mipmapped;
};

class TextureUpload : public GlRendererTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(TextureUpload, FirstBindNamesAndLogsTheFirstDrawUploadsWithTheFormatFiltersAndRepeat) {
    const UploadCase c = GetParam();
    auto image = makeImage(8, 4, c.bits);
    r().BindTexture(image.get(), 0);
    ASSERT_NE(image->textureId, 0u);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{
                                  "Texture " + std::to_string(image->textureId) + " uploaded!\n"});
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(image->textureId));
    // The texels wait for the first draw with the texture bound.
    EXPECT_EQ(levelParam(0, GL_TEXTURE_WIDTH), 0);
    r().DrawQuad(Vec4(0, 0, 1, 1), Vec4(0, 0, 0), Vec4(1, 1, 0));
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(image->textureId));
    EXPECT_EQ(levelParam(0, GL_TEXTURE_INTERNAL_FORMAT), c.internalFormat);
    EXPECT_EQ(levelParam(0, GL_TEXTURE_WIDTH), 8);
    EXPECT_EQ(levelParam(0, GL_TEXTURE_HEIGHT), 4);
    EXPECT_EQ(levelParam(1, GL_TEXTURE_WIDTH), c.mipmapped ? 4 : 0);
    EXPECT_EQ(texParam(GL_TEXTURE_MIN_FILTER), c.minFilter);
    EXPECT_EQ(texParam(GL_TEXTURE_MAG_FILTER), c.magFilter);
    EXPECT_EQ(texParam(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texParam(GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(getInt(GL_UNPACK_ALIGNMENT), 1);

    // The texel rows are the stored rows, unpadded: level 0 reads back as is.
    std::vector<uint8_t> texels(static_cast<size_t>(8 * 4 * image->bytesPerPixel));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0,
                  c.bits == 24   ? GL_RGB
                  : c.bits == 32 ? GL_RGBA
                                 : GL_ALPHA,
                  GL_UNSIGNED_BYTE, texels.data());
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), image->pixels));

    const GLuint first = image->textureId;
    r().BindTexture(image.get(), 0);
    EXPECT_EQ(image->textureId, first);
    EXPECT_EQ(log.Messages().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, TextureUpload,
    // Colour textures keep the component count they were made with (3 or 4).
    ::testing::Values(UploadCase{24, 3, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, true},
                      UploadCase{32, 4, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, true},
                      UploadCase{8, GL_ALPHA8, GL_LINEAR, GL_NEAREST, false}),
    [](const ::testing::TestParamInfo<UploadCase>& info) {
        return "Bits" + std::to_string(info.param.bits);
    });

// Every level of the chain made on the CPU holds what gluBuild2DMipmaps
// makes of the same pixels: square, wide, tall and one-texel-wide images,
// whose last levels average along one side only. Sides that are not powers
// of two are scaled to the same sizes as GLU's (its filter differs in the
// texels).
TEST_F(GlRendererTest, CpuMipmapChainIsTexelForTexelWhatGluBuilds) {
    struct Shape {
        int w, h;
    };
    for (const int bits : {24, 32}) {
        for (const Shape shape :
             {Shape{64, 64}, Shape{32, 4}, Shape{4, 64}, Shape{1, 16}, Shape{16, 1}, Shape{1, 1},
              Shape{256, 4096}, Shape{12, 8}, Shape{100, 30}, Shape{5, 3}}) {
            SCOPED_TRACE(std::to_string(shape.w) + "x" + std::to_string(shape.h) + " at " +
                         std::to_string(bits) + " bits");
            auto image = makeImage(shape.w, shape.h, bits);
            // Pixels that round differently from texel to texel.
            for (size_t i = 0; i < size_t(shape.w) * shape.h * image->bytesPerPixel; ++i)
                image->pixels[i] = uint8_t((i * 2654435761u) >> 13);
            const int c = image->bytesPerPixel;
            std::vector<std::vector<uint8_t>> ours;
            std::vector<std::pair<int, int>> sizes;
            struct Sink {
                std::vector<std::vector<uint8_t>>* levels;
                std::vector<std::pair<int, int>>* sizes;
                int c;
            } sink{&ours, &sizes, c};
            ASSERT_TRUE(buildMipmaps(
                image->pixels, shape.w, shape.h, c, 16384,
                [](void* context, int level, int32_t w, int32_t h, const uint8_t* texels) {
                    auto& s = *static_cast<Sink*>(context);
                    EXPECT_EQ(level, int(s.levels->size()));
                    s.levels->emplace_back(texels, texels + size_t(w) * h * s.c);
                    s.sizes->emplace_back(w, h);
                },
                &sink));

            GLuint glu = 0;
            glGenTextures(1, &glu);
            glBindTexture(GL_TEXTURE_2D, glu);
            const GLenum format = c == 4 ? GL_RGBA : GL_RGB;
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            gluBuild2DMipmaps(GL_TEXTURE_2D, c, shape.w, shape.h, format, GL_UNSIGNED_BYTE,
                              image->pixels);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            for (size_t level = 0; level < ours.size(); ++level) {
                const GLint w = levelParam(int(level), GL_TEXTURE_WIDTH);
                const GLint h = levelParam(int(level), GL_TEXTURE_HEIGHT);
                ASSERT_EQ(sizes[level], std::make_pair(int(w), int(h))) << "level " << level;
                std::vector<uint8_t> theirs(size_t(w) * h * c);
                glGetTexImage(GL_TEXTURE_2D, int(level), format, GL_UNSIGNED_BYTE, theirs.data());
                if (sizes[0] != std::make_pair(shape.w, shape.h)) continue;  // scaled
                EXPECT_EQ(theirs, ours[level]) << "level " << level << " (" << w << "x" << h << ")";
            }
            EXPECT_EQ(levelParam(int(ours.size()), GL_TEXTURE_WIDTH), 0);
            glDeleteTextures(1, &glu);
        }
    }
    EXPECT_EQ(mipmapSide(3), 4);
    EXPECT_EQ(mipmapSide(5), 4);
    EXPECT_EQ(mipmapSide(6), 8);
    EXPECT_EQ(mipmapSide(12), 16);
    EXPECT_EQ(mipmapSide(11), 8);
}

// ---- Textures on both renderers ----------------------------------------------

// Solid-colour images, each drawn over the whole view: every draw shows the
// colour of the image bound for it, wherever its texels were handed over.
class DeferredTexels : public RendererPicture {
protected:
    std::unique_ptr<Image> solid(uint8_t red, uint8_t green, uint8_t blue) {
        return makeSolid(4, 4, 24, {red, green, blue, 255});
    }
    void SetUp() override {
        RendererPicture::SetUp();
        enterClipSpace();
        r().SetMaterial(nullptr);
        makeFullViewMesh(mesh);
        for (int i = 0; i < 6; ++i) mesh.verts[i].u = mesh.verts[i].v = 0.5f;
    }
    std::array<int, 3> quadShows() {
        r().DrawQuad(Vec4(-1, -1, 2, 2), Vec4(0, 0, 0), Vec4(1, 1, 0));
        return pixelOf(screen(), W / 2, H / 2);
    }
    std::array<int, 3> meshShows() {
        r().DrawMesh(&mesh);
        return pixelOf(screen(), W / 2, H / 2);
    }
    Mesh mesh;
};

TEST_P(DeferredTexels, EveryDrawShowsTheBoundImageHoweverBindsAndDrawsInterleave) {
    const std::array<int, 3> red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255};
    auto redImage = solid(255, 0, 0), greenImage = solid(0, 255, 0), blueImage = solid(0, 0, 255);

    // Bound without a draw, bound over, then drawn: by quad and by mesh.
    r().BindTexture(redImage.get(), 0);
    r().BindTexture(greenImage.get(), 0);
    r().BindTexture(nullptr, 0);
    r().BindTexture(redImage.get(), 0);
    EXPECT_EQ(quadShows(), red);
    r().BindTexture(greenImage.get(), 0);
    EXPECT_EQ(meshShows(), green);

    // Deleted before it was ever drawn, then bound again: a new name, drawn.
    r().BindTexture(blueImage.get(), 0);
    const GLuint firstBlue = blueImage->textureId;
    r().BindTexture(blueImage.get(), -1);
    EXPECT_FALSE(glIsTexture(firstBlue));
    r().BindTexture(blueImage.get(), 0);
    EXPECT_EQ(quadShows(), blue);
    r().BindTexture(redImage.get(), 0);
    EXPECT_EQ(meshShows(), red);
    EXPECT_EQ(log.Messages().size(), 4u);  // red, green, blue twice
}

TEST_P(DeferredTexels, ReadPixelsKeepsTheScreenImageAsItWasBound) {
    // A frame of red read into the screen image, bound as a texture, then a
    // frame of green read over it: the texture still shows red.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Image* shot = r().ReadPixels(0, 0, 0, 0);
    r().BindTexture(shot, 0);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_EQ(r().ReadPixels(0, 0, 0, 0), shot);
    EXPECT_EQ(quadShows(), (std::array<int, 3>{255, 0, 0}));
}

TEST_P(DeferredTexels, OffUploadsAtTheFirstBindAndDraws) {
    window->setTexelsOnFirstDraw(false);
    auto image = solid(0, 0, 255);
    r().BindTexture(image.get(), 0);
    if (window->gl != nullptr) {
        EXPECT_EQ(levelParam(0, GL_TEXTURE_WIDTH), 4);
        EXPECT_EQ(levelParam(1, GL_TEXTURE_WIDTH), 2);
    }
    EXPECT_EQ(quadShows(), (std::array<int, 3>{0, 0, 255}));
}

TEST_P(DeferredTexels, BindWithModeMinusOneDeletesAndTheNextBindUploadsAgain) {
    auto image = solid(0, 255, 0);
    r().BindTexture(image.get(), 0);
    const GLuint first = image->textureId;
    ASSERT_TRUE(glIsTexture(first));

    r().BindTexture(image.get(), -1);
    EXPECT_EQ(image->textureId, 0u);
    EXPECT_FALSE(glIsTexture(first));
    // Texturing is off: the quad shows the colour, white.
    EXPECT_EQ(quadShows(), (std::array<int, 3>{255, 255, 255}));

    // Never uploaded before: uploaded and deleted again.
    auto fresh = makeImage(4, 4, 32);
    r().BindTexture(fresh.get(), -1);
    EXPECT_EQ(fresh->textureId, 0u);
    EXPECT_EQ(log.Messages().size(), 2u);

    r().BindTexture(image.get(), 0);
    EXPECT_NE(image->textureId, 0u);
    EXPECT_EQ(log.Messages().size(), 3u);
    EXPECT_EQ(quadShows(), (std::array<int, 3>{0, 255, 0}));
}

// The texture environment modulates the colour with the texel (RGB, RGBA,
// and the alpha-only font, which keeps the colour and multiplies its
// alpha); blending puts the result over what is there, and the alpha test
// drops fragments whose alpha ends below 0.1.
TEST_P(DeferredTexels, TexturesModulateTheColourThenBlendAndAlphaTest) {
    struct Case {
        const char* what;
        int bits;
        std::array<uint8_t, 4> texel;
        std::array<float, 4> colour;
        std::array<int, 3> expected;  // over a black background
    };
    const Case cases[] = {
        {"RGB times the colour", 24, {200, 100, 50, 0}, {0.5f, 1, 1, 1}, {100, 100, 50}},
        {"RGBA: alpha times alpha, then blended",
         32,
         {200, 100, 50, 128},
         {1, 1, 1, 1},
         {100, 50, 25}},
        {"the colour's alpha blends an RGB texel",
         24,
         {255, 255, 255, 0},
         {1, 0.5f, 0, 0.5f},
         {128, 64, 0}},
        {"alpha below 0.1 is dropped", 32, {255, 255, 255, 20}, {1, 1, 1, 1}, {0, 0, 0}},
        {"the colour's alpha takes the texel below 0.1",
         32,
         {255, 255, 255, 128},
         {1, 1, 1, 0.15f},
         {0, 0, 0}},
        {"an alpha image keeps the colour", 8, {128, 0, 0, 0}, {0.2f, 1, 0.6f, 1}, {26, 128, 77}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        auto image = makeSolid(4, 4, c.bits, c.texel);
        r().BindTexture(image.get(), 0);
        setColour(c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
        const std::array<int, 3> shown = quadShows();
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(shown[k], c.expected[k], 2) << "channel " << k;
        r().BindTexture(image.get(), -1);
    }
}

INSTANTIATE_FOR_BOTH_RENDERERS(DeferredTexels);

// The texture matrix carries (s, t, 0, 1) of every textured draw, quad and
// mesh alike, and the texels are read at (s / q, t / q). An image red on its
// left half and blue on its right, over the whole view: what a quarter and
// three quarters across show.
struct TextureMatrixCase {
    const char* name;
    std::array<float, 16> matrix;
    std::array<int, 3> left, right;
};

constexpr std::array<int, 3> RED = {255, 0, 0}, BLUE = {0, 0, 255};

class TextureMatrix : public RendererPicture {};

TEST_P(TextureMatrix, MovesTheCoordinatesOfEveryTexturedDraw) {
    const TextureMatrixCase cases[] = {
        {"identity", IDENTITY, RED, BLUE},
        {"half a turn along s, repeating",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1},
         BLUE,
         RED},
        {"s halved", {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, RED, RED},
        {"q of 2", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 2}, RED, RED},
        {"s from t, t from s", {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0.25f, 0, 0, 1}, BLUE, BLUE},
    };
    auto image = makeSolid(4, 4, 24, {255, 0, 0, 255});
    for (int y = 0; y < 4; ++y) {
        for (int x = 2; x < 4; ++x) {
            uint8_t* texel = image->pixels + (y * 4 + x) * 3;
            texel[0] = 0;
            texel[2] = 255;
        }
    }
    Mesh mesh;
    makeFullViewMesh(mesh);
    enterClipSpace();
    r().SetMaterial(nullptr);
    r().BindTexture(image.get(), 0);
    for (const TextureMatrixCase& c : cases) {
        Matrix4 matrix;
        std::copy(c.matrix.begin(), c.matrix.end(), matrix.m);
        r().SetMatrix(nullptr, MATRIX_TEXTURE);
        r().SetMatrix(&matrix, MATRIX_TEXTURE);
        for (const bool byMesh : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byMesh ? ", mesh" : ", quad"));
            if (byMesh) {
                r().DrawMesh(&mesh);
            } else {
                r().DrawQuad(Vec4(-1, -1, 2, 2), Vec4(0, 0, 0), Vec4(1, 1, 0));
            }
            const Image* shot = screen();
            EXPECT_EQ(pixelOf(shot, W / 4, H / 2), c.left);
            EXPECT_EQ(pixelOf(shot, 3 * W / 4, H / 2), c.right);
        }
    }
    // Loading identity puts the image back as it is.
    r().SetMatrix(nullptr, MATRIX_TEXTURE);
    r().DrawQuad(Vec4(-1, -1, 2, 2), Vec4(0, 0, 0), Vec4(1, 1, 0));
    EXPECT_EQ(pixelOf(screen(), 3 * W / 4, H / 2), BLUE);
}

INSTANTIATE_FOR_BOTH_RENDERERS(TextureMatrix);

// ---- The built-in font on both renderers ------------------------------------------

class FontText : public RendererPicture {};

TEST_P(FontText, InitLogsTheFontUpload) {
    LogCapture capture;
    RendererWindow other(GetParam(), 320, 240);
    ASSERT_TRUE(other.opened) << capture.Text();
    EXPECT_EQ(
        capture.Count("Texture " + std::to_string(other.fontImage()->textureId) + " uploaded!\n"),
        1);
}

TEST_P(FontText, TextShowsInTheCurrentColourOverTheClearColour) {
    r().BeginFrame();
    r().Begin2D();
    setColour(1, 0.5f, 0.25f, 1);
    r().DrawText(100, 100, "!");
    r().DrawText(200, 100, "%d", 1);
    r().End2D();
    // "!" row 0 is ..#..: the glyph pixel at pen x + 3, y - 8 is lit; one
    // overlay unit is one pixel at 640 x 480.
    const Image* shot = screen();
    EXPECT_EQ(pixelOf(shot, 103, 92), (std::array<int, 3>{255, 128, 64}));
    EXPECT_EQ(pixelOf(shot, 102, 92), CLEAR_RGB);
    EXPECT_EQ(pixelOf(shot, 104, 92), CLEAR_RGB);
    // "1" drawn with its whole glyph: five rows lit somewhere in its cell.
    int lit = 0;
    for (int y = 92; y < 97; ++y) {
        for (int x = 201; x < 206; ++x) lit += pixelOf(shot, x, y) != CLEAR_RGB;
    }
    EXPECT_GE(lit, 5);
}

INSTANTIATE_FOR_BOTH_RENDERERS(FontText);

// ---- The OpenGL 1.1 renderer's binds, font texture and text layout ---------------

TEST_F(GlRendererTest, BindingNothingOrAnImageWithoutPixelsOnlyTurnsTexturingOff) {
    r().BindTexture(r().fontImage, 0);
    ASSERT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    r().BindTexture(nullptr, 5);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    r().BindTexture(r().fontImage, 0);
    Image empty;
    empty.SetSize(16, 16, 24);
    r().BindTexture(&empty, 0);
    EXPECT_EQ(empty.textureId, 0u);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(log.Messages().empty());
}

// ---- Built-in font -----------------------------------------------------------

TEST_F(GlRendererTest, FontImageHoldsTheGlyphsInTheirCells) {
    const Image* font = r().fontImage;
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->width, 128);
    ASSERT_EQ(font->height, 64);
    ASSERT_EQ(font->bitsPerPixel, 8);
    auto at = [&](int x, int y) { return int(font->pixels[y * 128 + x]); };
    // "!" (cell 1 of row 1): first glyph row ..#..
    EXPECT_EQ(at(9, 8), 0);
    EXPECT_EQ(at(11, 8), 255);
    // "A" (column 1, row 3), rows ..###, .#..#, #...#, #####, #...#
    const char* a[5] = {"..###", ".#..#", "#...#", "#####", "#...#"};
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 5; ++col) {
            EXPECT_EQ(at(8 + 1 + col, 24 + row), a[row][col] == '#' ? 255 : 0)
                << "A at " << col << "," << row;
        }
    }
    // The cell's spare column and rows, the space's cell and row 0 stay empty.
    int stray = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            const int cellRow = y / 8, inX = x % 8, inY = y % 8;
            const bool glyphArea = cellRow >= 1 && cellRow <= 4 && inX >= 1 && inX <= 5 && inY <= 4;
            if (!glyphArea && at(x, y) != 0) ++stray;
        }
    }
    EXPECT_EQ(stray, 0);

    // Uploaded at Init as a clamped, single-level alpha texture.
    ASSERT_NE(font->textureId, 0u);
    glBindTexture(GL_TEXTURE_2D, font->textureId);
    EXPECT_EQ(levelParam(0, GL_TEXTURE_INTERNAL_FORMAT), GL_ALPHA8);
    EXPECT_EQ(texParam(GL_TEXTURE_WRAP_S), GL_CLAMP);
    EXPECT_EQ(texParam(GL_TEXTURE_WRAP_T), GL_CLAMP);
    EXPECT_EQ(texParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texParam(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

// One vertex as DrawText emitted it: overlay position and texture coordinate.
struct TextVertex {
    float x, y, s, t;
    bool operator<(const TextVertex& o) const {
        return std::tie(x, y, s, t) < std::tie(o.x, o.y, o.s, o.t);
    }
    bool operator==(const TextVertex& o) const {
        return std::fabs(x - o.x) < 1e-3f && std::fabs(y - o.y) < 1e-3f &&
               std::fabs(s - o.s) < 1e-5f && std::fabs(t - o.t) < 1e-5f;
    }
};

std::ostream& operator<<(std::ostream& out, const TextVertex& v) {
    return out << "(" << v.x << "," << v.y << " st " << v.s << "," << v.t << ")";
}

// The quad corners of one glyph drawn at pen (px, py), width w, glyph code g.
std::vector<TextVertex> glyphQuad(float px, float py, float w, int g) {
    const float s = (g % 16) * 0.0625f, t = (g / 16) * 0.125f - 0.125f;
    return {{px, py - 8, s, t},
            {px, py, s, t + 0.125f},
            {px + w, py, s + 0.0625f, t + 0.125f},
            {px + w, py - w, s + 0.0625f, t}};
}

// Runs `draw` in GL feedback mode inside the 640 x 480 overlay and returns the
// distinct vertices it emitted, sorted, plus how many polygons came out.
template <typename Draw>
std::vector<TextVertex> recordVertices(GLRenderer& r, Draw draw, int* polygons = nullptr) {
    std::vector<float> buffer(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    r.Begin2D();
    draw();
    r.End2D();
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<TextVertex> vertices;
    int count = 0;
    // Per vertex: window x, y, z, RGBA colour, texture s, t, r, q.
    constexpr int VERTEX_FLOATS = 11;
    for (GLint i = 0; i < used;) {
        const GLint token = static_cast<GLint>(buffer[i++]);
        if (token != GL_POLYGON_TOKEN) break;
        const int n = static_cast<int>(buffer[i++]);
        ++count;
        for (int k = 0; k < n; ++k, i += VERTEX_FLOATS) {
            const TextVertex v{buffer[i], 480.0f - buffer[i + 1], buffer[i + 7], buffer[i + 8]};
            if (std::find(vertices.begin(), vertices.end(), v) == vertices.end()) {
                vertices.push_back(v);
            }
        }
    }
    if (polygons != nullptr) *polygons = count;
    std::sort(vertices.begin(), vertices.end());
    return vertices;
}

std::vector<TextVertex> sorted(std::vector<std::vector<TextVertex>> quads) {
    std::vector<TextVertex> all;
    for (auto& q : quads) all.insert(all.end(), q.begin(), q.end());
    std::sort(all.begin(), all.end());
    return all;
}

TEST_F(GlRendererTest, DrawTextLaysOutQuadsByThePenRules) {
    // "AB": A from (10, 12) to (18, 20) on the cell s 0.0625, t 0.375; B 6 further.
    EXPECT_EQ(recordVertices(r(), [&] { r().DrawText(10, 20, "AB"); }),
              sorted({glyphQuad(10, 20, 8, 'A'), glyphQuad(16, 20, 8, 'B')}));
    // Lower case: 7 wide with the capital's glyph, top-right one unit lower.
    const auto a = recordVertices(r(), [&] { r().DrawText(10, 20, "a"); });
    EXPECT_EQ(a, sorted({glyphQuad(10, 20, 7, 'A')}));
    EXPECT_NEAR(a.back().x, 17.0f, 1e-3f);
    // A line feed after a capital: its own blank quad at (92, 60), then B at (98, 60).
    EXPECT_EQ(
        recordVertices(r(), [&] { r().DrawText(100, 50, "A\nB"); }),
        sorted({glyphQuad(100, 50, 8, 'A'), glyphQuad(92, 60, 8, 10), glyphQuad(98, 60, 8, 'B')}));
    // Formatting; a space only moves the pen by 8.
    EXPECT_EQ(
        recordVertices(r(), [&] { r().DrawText(0, 10, "%d %s", 42, "Z"); }),
        sorted({glyphQuad(0, 10, 8, '4'), glyphQuad(6, 10, 8, '2'), glyphQuad(20, 10, 8, 'Z')}));
}

TEST_F(GlRendererTest, DrawTextBindsTheFontAndLeavesTexturingOff) {
    int polygons = -1;
    const auto none = recordVertices(
        r(), [&] { r().DrawText(5, 5, "   "); }, &polygons);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(polygons, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(r().fontImage->textureId));

    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    r().DrawText(5, 5, nullptr);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), 0);
}

TEST_F(GlRendererTest, DrawTextCutsLongTextsAt255Characters) {
    const std::string line(300, 'I');
    // Squeezed to a quarter of its width so that the whole line stays in view.
    const auto vertices = recordVertices(r(), [&] {
        glScalef(0.25f, 1.0f, 1.0f);
        r().DrawText(0, 100, "%s", line.c_str());
    });
    // 255 glyphs of 4 corners each; pens 6 apart, so no corner is shared.
    EXPECT_EQ(vertices.size(), 255u * 4u);
    EXPECT_NEAR(vertices.back().x, (254 * 6 + 8) / 4.0f, 1e-3f);
}

}  // namespace
