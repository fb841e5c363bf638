// GLRenderer on real Mesa: fixed state, the 2D overlay mapping, materials,
// matrices, texture upload and deletion, the built-in font, DrawText's quads
// (read back through GL feedback) and pixel read-back.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/Scene.h"
#include "engine/resources/Image.h"
#include "engine/resources/Mesh.h"
#include "platform/sdl/SdlPlatform.h"
#include "render/GLRenderer.h"
#include "tests/support/LogCapture.h"

namespace {

// The light blue of Init as 8-bit RGB.
constexpr std::array<int, 3> CLEAR_RGB = {93, 125, 179};

// Returns the RGB triple at column x of a tightly packed 24-bit image, counting y from the top.
// Read-back rows are stored bottom first, so the row is flipped: at a height of 480, yFromTop 0
// reads stored row 479.
std::array<int, 3> pixelOf(const Image* image, int x, int yFromTop) {
    const int row = image->height - 1 - yFromTop;  // read-back rows run bottom first
    // The row index is cast to size_t before the multiplication, so row * width * 3 is computed in
    // size_t rather than in int.
    const uint8_t* p = image->pixels + (static_cast<size_t>(row) * image->width + x) * 3;
    return {p[0], p[1], p[2]};
}

// A window with a current context and an initialised renderer.
class GlWindow {
public:
    // Opens the window first and calls Init only if it opened, so the renderer is never
    // initialised without a current context.
    GlWindow(int w, int h) : platform(createSdlPlatform()) {
        opened = platform->OpenWindow(w, h, false);
        if (opened) renderer.Init(w, h);
    }
    // The destructor body closes the window. The members are destroyed afterwards, in reverse
    // declaration order: the renderer, then the platform.
    ~GlWindow() { platform->CloseWindow(false); }

    std::unique_ptr<Platform> platform;
    GLRenderer renderer;
    // Tests check this flag and fail with the captured log text when the window could not open.
    bool opened = false;
};

// Each test gets a fresh 640 x 480 window and renderer. A fatal failure in SetUp skips the test
// body.
class GlRendererTest : public ::testing::Test {
protected:
    static constexpr int W = 640;
    static constexpr int H = 480;

    void SetUp() override {
        window = std::make_unique<GlWindow>(W, H);
        ASSERT_TRUE(window->opened) << log.Text();
        // Drops whatever Init logged, such as the font upload message, so message counts in the
        // tests see only their own steps.
        log.Clear();
    }
    // Closes the window, and with it the context, before the next test opens its own.
    void TearDown() override { window.reset(); }

    GLRenderer& r() { return window->renderer; }

    // Declared before the window, so the capture is already running while SetUp constructs it.
    LogCapture log;
    std::unique_ptr<GlWindow> window;
};

GLint getInt(GLenum what) {
    GLint value = 0;
    glGetIntegerv(what, &value);
    return value;
}

GLint texParam(GLenum what) {
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, what, &value);
    return value;
}

// A level that holds no image reports width 0. The upload tests use this to tell whether texels
// have been handed over yet.
GLint levelParam(int level, GLenum what) {
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, what, &value);
    return value;
}

// Compares all 16 elements in GL's column-major order, each within 1e-5, and names the index of
// any element that differs.
void expectMatrix(GLenum which, const std::array<float, 16>& expected) {
    float m[16];
    glGetFloatv(which, m);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], expected[i], 1e-5f) << "element " << i;
}

constexpr std::array<float, 16> IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// ---- Init and the frame state ---------------------------------------------

TEST_F(GlRendererTest, InitSetsTheFixedStateAndClearsToLightBlue) {
    // Init must leave each of these capabilities enabled.
    for (GLenum cap :
         {GL_LIGHTING, GL_BLEND, GL_COLOR_MATERIAL, GL_DEPTH_TEST, GL_ALPHA_TEST, GL_NORMALIZE}) {
        EXPECT_TRUE(glIsEnabled(cap)) << "capability " << cap;
    }
    EXPECT_EQ(getInt(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(getInt(GL_ALPHA_TEST_FUNC), GL_GEQUAL);
    // The alpha test passes fragments with alpha >= 0.1, so texels with zero alpha, such as the
    // font's background, draw nothing.
    float ref = 0;
    glGetFloatv(GL_ALPHA_TEST_REF, &ref);
    EXPECT_NEAR(ref, 0.1f, 1e-3f);
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(getInt(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(getInt(GL_MATRIX_MODE), GL_MODELVIEW);
    // The viewport must cover the whole window when keep-aspect is off.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], W);
    EXPECT_EQ(viewport[3], H);

    r().BeginFrame();
    // A zero-sized request reads the whole drawable. The image returned is the renderer's own
    // screenImage.
    const Image* screen = r().ReadPixels(0, 0, 0, 0);
    ASSERT_EQ(screen, r().screenImage);
    EXPECT_EQ(pixelOf(screen, 0, 0), CLEAR_RGB);
    EXPECT_EQ(pixelOf(screen, W / 2, H / 2), CLEAR_RGB);
    EXPECT_EQ(pixelOf(screen, W - 1, H - 1), CLEAR_RGB);
}

// A standalone window at 800 x 600, outside the 640 x 480 fixture.
TEST(GlRendererInit, PerspectiveFor800x600Is30DegreesAspectFourThirds) {
    LogCapture log;
    GlWindow window(800, 600);
    ASSERT_TRUE(window.opened) << log.Text();
    // gluPerspective(30, 1.3333334, 0.1, 400)
    const float f = 1.0f / std::tan(15.0f * static_cast<float>(M_PI) / 180.0f);
    const float aspect = 800.0f / 600.0f;
    // Column-major: element 10 is (far + near) / (near - far), element 11 is -1, and element 14 is
    // 2 * far * near / (near - far), with near 0.1 and far 400.
    expectMatrix(GL_PROJECTION_MATRIX,
                 {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (400.0f + 0.1f) / (0.1f - 400.0f), -1, 0,
                  0, 2 * 400.0f * 0.1f / (0.1f - 400.0f), 0});
    // Init records the window size and sizes screenImage to it, at 24 bits per pixel.
    EXPECT_EQ(window.renderer.width, 800);
    EXPECT_EQ(window.renderer.height, 600);
    EXPECT_EQ(window.renderer.screenImage->width, 800);
    EXPECT_EQ(window.renderer.screenImage->bitsPerPixel, 24);
}

// A white quad at the overlay rectangle (160, 120, 320, 240) covers the middle
// quarter of the window, whatever its size.
class OverlayMapping : public ::testing::TestWithParam<std::tuple<int, int>> {};

// The overlay rectangle is given in 640 x 480 units. At 1000 x 400 it should span x 250 to 749 and
// y 100 to 299, counted from the top.
TEST_P(OverlayMapping, QuadLandsOnTheScaledRectangle) {
    const auto [w, h] = GetParam();
    LogCapture log;
    GlWindow window(w, h);
    ASSERT_TRUE(window.opened) << log.Text();
    GLRenderer& r = window.renderer;
    r.BeginFrame();
    r.Begin2D();
    // A null image turns texturing off, so the quad shows the flat current colour.
    r.BindTexture(nullptr, 0);
    glColor4f(1, 1, 1, 1);
    r.DrawQuad(Vec4(160, 120, 320, 240), Vec4(0, 0, 0), Vec4(1, 1, 0));
    r.End2D();
    const Image* screen = r.ReadPixels(0, 0, 0, 0);
    const std::array<int, 3> white = {255, 255, 255};
    // Integer quarters of the window. Each edge is then checked one pixel inside and one pixel
    // outside.
    const int left = w / 4, right = 3 * w / 4, top = h / 4, bottom = 3 * h / 4;
    EXPECT_EQ(pixelOf(screen, left, top), white);
    EXPECT_EQ(pixelOf(screen, right - 1, bottom - 1), white);
    EXPECT_EQ(pixelOf(screen, w / 2, h / 2), white);
    EXPECT_EQ(pixelOf(screen, left - 1, top), CLEAR_RGB);
    EXPECT_EQ(pixelOf(screen, left, top - 1), CLEAR_RGB);
    EXPECT_EQ(pixelOf(screen, right, bottom - 1), CLEAR_RGB);
    EXPECT_EQ(pixelOf(screen, right - 1, bottom), CLEAR_RGB);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OverlayMapping,
                         ::testing::Values(std::make_tuple(800, 600), std::make_tuple(1000, 400)));

// ---- Keep-aspect -------------------------------------------------------------

TEST(KeepAspectArea, LargestCentredFourThreeRectangle) {
    // Each case pairs an input rectangle with the FrameArea keepAspectArea is expected to return.
    struct Case {
        int x, y, w, h;
        FrameArea area;
    };
    // Worked cases: 1920 x 1080 keeps the height, and 1080 * 4 / 3 = 1440 leaves (1920 - 1440) / 2
    // = 240 on each side. 1000 x 400 gives width 533 at x 233. 801 x 600 gives 800 wide at x 0. At
    // 400 x 400 the height becomes 300, and y shifts by 50 from the origin's 20 to 70.
    const Case cases[] = {
        {0, 0, 800, 600, {0, 0, 800, 600}},     {0, 0, 1920, 1080, {240, 0, 1440, 1080}},
        {0, 0, 1280, 1024, {0, 32, 1280, 960}}, {0, 0, 2560, 1080, {560, 0, 1440, 1080}},
        {0, 0, 1000, 400, {233, 0, 533, 400}},  {0, 0, 801, 600, {0, 0, 800, 600}},
        {10, 20, 400, 400, {10, 70, 400, 300}}, {0, 0, 1, 1, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        const FrameArea a = keepAspectArea(c.x, c.y, c.w, c.h);
        // Comparing as tuples makes a failure print all four fields at once.
        EXPECT_EQ(std::make_tuple(a.x, a.y, a.width, a.height),
                  std::make_tuple(c.area.x, c.area.y, c.area.width, c.area.height))
            << c.w << " x " << c.h;
    }
}

// A keep-aspect renderer in a window of w x h.
class KeepAspectWindow {
public:
    // SetKeepAspect is called before Init, so the viewport Init sets is already the letterboxed
    // frame.
    KeepAspectWindow(int w, int h) : platform(createSdlPlatform()) {
        opened = platform->OpenWindow(w, h, false);
        renderer.SetKeepAspect(true);
        if (opened) renderer.Init(w, h);
    }
    ~KeepAspectWindow() { platform->CloseWindow(false); }

    std::unique_ptr<Platform> platform;
    GLRenderer renderer;
    bool opened = false;
};

// The overlay's middle quarter lands in the middle quarter of the centred
// 4:3 frame; outside the frame the bars stay black through the clear.
TEST(KeepAspectRendering, OverlayInTheCentredFrameWithBlackBars) {
    LogCapture log;
    KeepAspectWindow window(1000, 400);  // frame 533 x 400 at x = 233
    ASSERT_TRUE(window.opened) << log.Text();
    GLRenderer& r = window.renderer;
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{233, 0, 533, 400}));
    // The 3D projection is 4:3 whatever the window.
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_NEAR(projection[5] / projection[0], 4.0f / 3.0f, 1e-5f);

    r.BeginFrame();
    r.Begin2D();
    r.BindTexture(nullptr, 0);
    glColor4f(1, 1, 1, 1);
    r.DrawQuad(Vec4(160, 120, 320, 240), Vec4(0, 0, 0), Vec4(1, 1, 0));
    // This quad starts at overlay (-50, -50). The viewport cuts it at the frame's top-left corner,
    // so none of it reaches the bars.
    r.DrawQuad(Vec4(-50, -50, 800, 80), Vec4(0, 0, 0), Vec4(1, 1, 0));  // spills off the frame
    r.End2D();
    const Image* screen = r.ReadPixels(0, 0, 0, 0);
    const std::array<int, 3> white = {255, 255, 255}, black = {0, 0, 0};
    // The frame's centre column is 233 + 266 = 499. Pixel row 200 lies inside the quad's frame
    // rows 100 to 299.
    EXPECT_EQ(pixelOf(screen, 233 + 533 / 2, 200), white);
    // Frame column 140 is overlay x of about 168, which is inside the quad's 160 to 480. Row 110
    // is below the spilling quad, which ends near row 25.
    EXPECT_EQ(pixelOf(screen, 233 + 140, 110), white);
    // Frame column 130 is overlay x of about 156, which falls left of the quad's 160, so the pixel
    // keeps the clear colour.
    EXPECT_EQ(pixelOf(screen, 233 + 130, 200), CLEAR_RGB);
    EXPECT_EQ(pixelOf(screen, 233, 0), white);  // the spilling quad, cut at the frame
    // The frame's last column and bottom row, which neither quad covers.
    EXPECT_EQ(pixelOf(screen, 233 + 532, 399), CLEAR_RGB);
    // Columns 0 to 232 and 766 to 999 lie outside the 533-wide frame at x 233 and must read black
    // at every sampled row.
    for (int x : {0, 100, 232, 766, 999}) {
        for (int y : {0, 10, 200, 399}) EXPECT_EQ(pixelOf(screen, x, y), black) << x << ", " << y;
    }
}

// A resize reaches the renderer as SetViewport with the new window size;
// the frame and its bars follow it.
TEST(KeepAspectRendering, ResizeLetterboxesTheNewSize) {
    LogCapture log;
    KeepAspectWindow window(640, 480);
    ASSERT_TRUE(window.opened) << log.Text();
    GLRenderer& r = window.renderer;
    // The drawable is 640 x 240, which is 8:3. Its 4:3 frame is 240 high and 320 wide, centred at
    // x (640 - 320) / 2 = 160. The last argument is passed as 0.
    r.SetViewport(0, 0, 640, 240, 0);  // the lower half of the drawable, 8:3
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{160, 0, 320, 240}));
    r.BeginFrame();
    const Image* screen = r.ReadPixels(0, 0, 0, 0);
    const std::array<int, 3> black = {0, 0, 0};
    // Row 400 from the top is row 79 from the bottom, inside the 240-high viewport. x 100 is left
    // of the frame at 160, so the pixel is a bar.
    EXPECT_EQ(pixelOf(screen, 100, 400), black);
    // The bottom row, where x 500 is right of the frame's last column, 479.
    EXPECT_EQ(pixelOf(screen, 500, 479), black);
    EXPECT_EQ(pixelOf(screen, 320, 400), CLEAR_RGB);
    // A 4:3 size makes the frame the whole area, so the former bar pixel shows the clear colour.
    r.SetViewport(0, 0, 640, 480, 0);  // back to 4:3: no bars
    r.BeginFrame();
    screen = r.ReadPixels(0, 0, 0, 0);
    EXPECT_EQ(pixelOf(screen, 100, 400), CLEAR_RGB);
}

// Lighting and depth test are disabled before Begin2D. End2D must still turn both on, so it does
// not bring back whatever state came before Begin2D.
TEST_F(GlRendererTest, End2DTurnsLightingAndDepthTestBackOn) {
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    // Saved so that the projection End2D leaves can be compared with the one in place before
    // Begin2D.
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    r().Begin2D();
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    r().End2D();
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(getInt(GL_MATRIX_MODE), GL_MODELVIEW);
    std::array<float, 16> restored;
    std::copy(projection, projection + 16, restored.begin());
    expectMatrix(GL_PROJECTION_MATRIX, restored);
}

// Records the operations that other operations must reach through the
// interface, then runs them.
class SpyRenderer : public GLRenderer {
public:
    std::vector<std::string> calls;

    void Clear() override {
        calls.push_back("Clear");
        GLRenderer::Clear();
    }
    void Begin2D() override {
        calls.push_back("Begin2D");
        GLRenderer::Begin2D();
    }
    void End2D() override {
        calls.push_back("End2D");
        GLRenderer::End2D();
    }
    void SetMatrix(Matrix4* m, int mode) override {
        calls.push_back(std::string("SetMatrix ") + (m ? "m " : "null ") + std::to_string(mode));
        GLRenderer::SetMatrix(m, mode);
    }
    void SetLight(int index, Light* light) override {
        calls.push_back("SetLight " + std::to_string(index) + (light ? " light" : " null"));
        GLRenderer::SetLight(index, light);
    }
    void BindTexture(Image* image, int mode) override {
        // The font image is recognised by pointer equality with the renderer's own fontImage
        // member.
        calls.push_back(std::string("BindTexture ") +
                        (image == fontImage ? "font "
                         : image            ? "image "
                                            : "null ") +
                        std::to_string(mode));
        GLRenderer::BindTexture(image, mode);
    }
    void SetMaterial(Material* m) override {
        calls.push_back(std::string("SetMaterial ") + (m ? "m" : "null"));
        GLRenderer::SetMaterial(m);
    }
    void SetViewport(int x, int y, int w, int h, int unused) override {
        calls.push_back("SetViewport " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(unused));
        GLRenderer::SetViewport(x, y, w, h, unused);
    }
    void SetPerspective(float fov, float aspect, float zNear, float zFar) override {
        char text[96];
        // %.7g prints seven significant digits, so an aspect of 1.3333334 is recorded as 1.333333.
        std::snprintf(text, sizeof text, "SetPerspective %g %.7g %g %g", fov, aspect, zNear, zFar);
        calls.push_back(text);
        GLRenderer::SetPerspective(fov, aspect, zNear, zFar);
    }
};

// Composite methods must reach their parts through the virtual interface. Init runs after the spy
// is fully constructed, so its calls dispatch to the overrides.
TEST(GlRendererInterface, CompositeOperationsGoThroughTheInterface) {
    LogCapture log;
    std::unique_ptr<Platform> platform(createSdlPlatform());
    ASSERT_TRUE(platform->OpenWindow(800, 600, false));
    {
        // The spy lives in an inner scope, so it is destroyed before the window closes.
        SpyRenderer spy;
        spy.Init(800, 600);
        EXPECT_EQ(spy.calls, (std::vector<std::string>{"SetViewport 0 0 800 600 0",
                                                       "SetPerspective 30 1.333333 0.1 400"}));
        spy.calls.clear();
        spy.BeginFrame();
        EXPECT_EQ(spy.calls, (std::vector<std::string>{"Clear", "Begin2D", "End2D"}));
        spy.calls.clear();
        spy.ResetState();
        std::vector<std::string> reset = {"SetMatrix null 0"};
        for (int i = 0; i < 8; ++i) reset.push_back("SetLight " + std::to_string(i) + " null");
        reset.push_back("BindTexture null 0");
        reset.push_back("SetMaterial null");
        EXPECT_EQ(spy.calls, reset);
        spy.calls.clear();
        // DrawText binds the font and unbinds it, and makes no other interface call. Begin2D is
        // not among them.
        spy.DrawText(0, 10, "HI");
        EXPECT_EQ(spy.calls,
                  (std::vector<std::string>{"BindTexture font 0", "BindTexture null 0"}));
    }
    platform->CloseWindow(false);
}

TEST_F(GlRendererTest, SetLightEnablesWithTheRecordAndNullDisables) {
    Light light;
    light.position = Vec4(1, 2, 3, 0);
    light.diffuse = Vec4(0.5f, 0.6f, 0.7f, 1);
    light.ambient = Vec4(0.1f, 0.2f, 0.3f, 1);
    light.specular = Vec4(0.9f, 0.8f, 0.7f, 1);
    // GL transforms a light position by the current modelview when it is set. With identity
    // loaded, it reads back as given.
    glLoadIdentity();
    r().SetLight(3, &light);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
    auto expectLight = [](GLenum pname, std::array<float, 4> expected) {
        float v[4];
        glGetLightfv(GL_LIGHT3, pname, v);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v[i], expected[i]) << "pname " << pname;
    };
    expectLight(GL_POSITION, {1, 2, 3, 0});
    expectLight(GL_DIFFUSE, {0.5f, 0.6f, 0.7f, 1});
    expectLight(GL_AMBIENT, {0.1f, 0.2f, 0.3f, 1});
    expectLight(GL_SPECULAR, {0.9f, 0.8f, 0.7f, 1});
    r().SetLight(3, nullptr);
    EXPECT_FALSE(glIsEnabled(GL_LIGHT3));
}

// ---- Materials and matrices --------------------------------------------------

TEST_F(GlRendererTest, SetMaterialAppliesTheRecordAndNullGivesTheDefault) {
    // Reads the front-face material parameter and compares each of its four components.
    auto expectVec = [](GLenum pname, std::array<float, 4> expected) {
        float v[4];
        glGetMaterialfv(GL_FRONT, pname, v);
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(v[i], expected[i]) << "pname " << pname;
    };
    // Colour material would overwrite ambient and diffuse from the current
    // colour at every glColor; switch it off to read what glMaterial set.
    glDisable(GL_COLOR_MATERIAL);
    Material m;
    m.color = Vec4(0.5f, 0.25f, 0.125f, 0.75f);
    m.ambient = Vec4(0.9f, 0.9f, 0.9f, 1.0f);
    m.specular = Vec4(0.2f, 0.3f, 0.4f, 1.0f);
    m.shininess = 12.0f;
    m.emission = Vec4(0.1f, 0.0f, 0.05f, 1.0f);
    r().SetMaterial(&m);
    // The record's colour feeds both ambient and diffuse. Its own ambient of 0.9 is not applied.
    expectVec(GL_AMBIENT, {0.5f, 0.25f, 0.125f, 0.75f});  // colour, not the record's ambient
    expectVec(GL_DIFFUSE, {0.5f, 0.25f, 0.125f, 0.75f});
    expectVec(GL_SPECULAR, {0.2f, 0.3f, 0.4f, 1.0f});
    expectVec(GL_EMISSION, {0.1f, 0.0f, 0.05f, 1.0f});
    float shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, 12.0f);
    float colour[4];
    // SetMaterial also sets the current colour, whose alpha becomes the material colour's 0.75.
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[3], 0.75f);

    // A null material gives white ambient and diffuse. The ambient of 1 differs from
    // fixed-function GL's default ambient of 0.2. Specular and emission are black, shininess is 0
    // and the current colour is opaque white.
    r().SetMaterial(nullptr);
    expectVec(GL_AMBIENT, {1, 1, 1, 1});
    expectVec(GL_DIFFUSE, {1, 1, 1, 1});
    expectVec(GL_SPECULAR, {0, 0, 0, 1});
    expectVec(GL_EMISSION, {0, 0, 0, 1});
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, 0.0f);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 1.0f);
    EXPECT_FLOAT_EQ(colour[3], 1.0f);
}

TEST_F(GlRendererTest, SetMatrixMultipliesOrLoadsIdentityInTheNamedStack) {
    // Entries 12 and 13 are the x and y translation in the column-major layout GL uses.
    Matrix4 translate;
    translate.m[12] = 2.0f;
    translate.m[13] = 3.0f;

    // Mode 0 works on the current stack: here the projection.
    glMatrixMode(GL_PROJECTION);
    // With a null matrix and mode 0, identity is loaded into the stack that is current, and the
    // matrix mode is left as it was.
    r().SetMatrix(nullptr, 0);
    EXPECT_EQ(getInt(GL_MATRIX_MODE), GL_PROJECTION);
    expectMatrix(GL_PROJECTION_MATRIX, IDENTITY);

    // A named mode multiplies onto that stack and returns to the model-view.
    r().SetMatrix(&translate, GL_PROJECTION);
    r().SetMatrix(&translate, GL_PROJECTION);
    EXPECT_EQ(getInt(GL_MATRIX_MODE), GL_MODELVIEW);
    expectMatrix(GL_PROJECTION_MATRIX, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 6, 0, 1});

    // Mode 0 now multiplies onto the model-view, which is current again after the named-mode
    // calls.
    glLoadIdentity();
    r().SetMatrix(&translate, 0);
    expectMatrix(GL_MODELVIEW_MATRIX, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 0, 1});
    // A null matrix with a named mode loads identity in that stack.
    r().SetMatrix(nullptr, GL_MODELVIEW);
    expectMatrix(GL_MODELVIEW_MATRIX, IDENTITY);
}

// Two triangles covering the view under identity matrices, facing +z.
void makeFullViewMesh(Mesh& mesh) {
    // The vertex order is counter-clockwise seen from +z. Under identity matrices, the corners at
    // plus and minus 1 are the edges of clip space, so the two triangles fill the viewport.
    mesh.Allocate(6);
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 6; ++i) {
        mesh.verts[i].position = Vec4(corners[i][0], corners[i][1], 0);
        mesh.verts[i].normal = Vec4(0, 0, 1);
    }
}

TEST_F(GlRendererTest, DrawMeshReadsTheInterleavedVerticesAndSkipsEmptyMeshes) {
    // A null mesh and a mesh with no vertices must both return without drawing.
    r().DrawMesh(nullptr);
    Mesh empty;
    r().DrawMesh(&empty);

    // Two triangles covering the view, drawn flat red.
    Mesh mesh;
    makeFullViewMesh(mesh);
    // Identity matrices, no lighting, no texture and red as the current colour, so any covered
    // pixel reads pure red.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    r().BindTexture(nullptr, 0);
    glColor4f(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    r().DrawMesh(&mesh);
    // DrawMesh must leave every client array it used disabled.
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    const Image* screen = r().ReadPixels(0, 0, 0, 0);
    // Pixels near two opposite corners confirm that both triangles were drawn.
    EXPECT_EQ(pixelOf(screen, 5, 5), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixelOf(screen, W - 5, H - 5), (std::array<int, 3>{255, 0, 0}));
}

// ---- Texture upload ----------------------------------------------------------

std::unique_ptr<Image> makeImage(int w, int h, int bits) {
    auto image = std::make_unique<Image>();
    image->SetSize(w, h, bits);
    image->AllocatePixels();
    // Byte i holds i * 7, truncated to 8 bits, so neighbouring bytes differ and a shifted or
    // padded row shows in the read-back comparison.
    for (int i = 0; i < w * h * image->bytesPerPixel; ++i) image->pixels[i] = uint8_t(i * 7);
    return image;
}

struct UploadCase {
    int bits;
    GLint internalFormat;
    GLint minFilter;
    GLint magFilter;
    bool mipmapped;
};

// Combines the window fixture with one UploadCase per instantiation.
class TextureUpload : public GlRendererTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(TextureUpload, FirstBindNamesAndLogsTheFirstDrawUploadsWithTheFormatFiltersAndRepeat) {
    const UploadCase c = GetParam();
    auto image = makeImage(8, 4, c.bits);
    r().BindTexture(image.get(), 0);
    // The first bind creates a GL name, logs it once, enables texturing and leaves the name bound.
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
    // Colour textures get mipmaps, so level 1 is 8 / 2 = 4 wide. The alpha texture has a single
    // level, which reads back as width 0.
    EXPECT_EQ(levelParam(1, GL_TEXTURE_WIDTH), c.mipmapped ? 4 : 0);
    EXPECT_EQ(texParam(GL_TEXTURE_MIN_FILTER), c.minFilter);
    EXPECT_EQ(texParam(GL_TEXTURE_MAG_FILTER), c.magFilter);
    EXPECT_EQ(texParam(GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(texParam(GL_TEXTURE_WRAP_T), GL_REPEAT);
    // Rows of 8 pixels at 1 or 3 bytes are 8 or 24 bytes long. Unpack alignment 1 makes GL read
    // them without padding, whatever the row length.
    EXPECT_EQ(getInt(GL_UNPACK_ALIGNMENT), 1);

    // The texel rows are the stored rows, unpadded: level 0 reads back as is.
    std::vector<uint8_t> texels(static_cast<size_t>(8 * 4 * image->bytesPerPixel));
    // Pack alignment 1 returns the rows unpadded, so they can be compared byte for byte with the
    // image's pixels.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0,
                  c.bits == 24   ? GL_RGB
                  : c.bits == 32 ? GL_RGBA
                                 : GL_ALPHA,
                  GL_UNSIGNED_BYTE, texels.data());
    EXPECT_TRUE(std::equal(texels.begin(), texels.end(), image->pixels));

    // Binding again reuses the same name and writes no second log message.
    const GLuint first = image->textureId;
    r().BindTexture(image.get(), 0);
    EXPECT_EQ(image->textureId, first);
    EXPECT_EQ(log.Messages().size(), 1u);
}

// For 24 and 32 bits the expected internal format is the bare component count, 3 or 4. For 8 bits
// it is GL_ALPHA8, with linear minification, nearest magnification and no mipmaps.
INSTANTIATE_TEST_SUITE_P(
    Depths, TextureUpload,
    // Colour textures keep the component count they were made with (3 or 4).
    ::testing::Values(UploadCase{24, 3, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, true},
                      UploadCase{32, 4, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR, true},
                      UploadCase{8, GL_ALPHA8, GL_LINEAR, GL_NEAREST, false}),
    [](const ::testing::TestParamInfo<UploadCase>& info) {
        // Names the instances Bits24, Bits32 and Bits8.
        return "Bits" + std::to_string(info.param.bits);
    });

// Solid-colour images, each drawn over the whole view: every draw shows the
// colour of the image bound for it, wherever its texels were handed over.
class DeferredTexels : public GlRendererTest {
protected:
    // The parameters r, g and b shadow the fixture's r() method inside this function.
    std::unique_ptr<Image> solid(uint8_t r, uint8_t g, uint8_t b) {
        auto image = makeImage(4, 4, 24);
        for (int i = 0; i < 16; ++i) {
            image->pixels[3 * i] = r;
            image->pixels[3 * i + 1] = g;
            image->pixels[3 * i + 2] = b;
        }
        return image;
    }
    // Identity matrices make DrawQuad(-1, -1, 2, 2) and the full-view mesh cover the window. With
    // lighting and depth test off, the white current colour leaves each texel's colour as it is.
    void SetUp() override {
        GlRendererTest::SetUp();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glColor4f(1, 1, 1, 1);
        makeFullViewMesh(mesh);
        // Every vertex samples the texture's centre, so the mesh shows the image's single colour.
        for (int i = 0; i < 6; ++i) mesh.verts[i].u = mesh.verts[i].v = 0.5f;
    }
    // Draws outside Begin2D, so the quad's -1 to 1 rectangle is in clip space under identity.
    // Reads back the centre pixel.
    std::array<int, 3> quadShows() {
        r().DrawQuad(Vec4(-1, -1, 2, 2), Vec4(0, 0, 0), Vec4(1, 1, 0));
        return pixelOf(r().ReadPixels(0, 0, 0, 0), W / 2, H / 2);
    }
    std::array<int, 3> meshShows() {
        r().DrawMesh(&mesh);
        return pixelOf(r().ReadPixels(0, 0, 0, 0), W / 2, H / 2);
    }
    Mesh mesh;
};

TEST_F(DeferredTexels, EveryDrawShowsTheBoundImageHoweverBindsAndDrawsInterleave) {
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
    // Mode -1 deletes the texture before it was ever drawn. The next bind gets a fresh name and
    // logs again.
    r().BindTexture(blueImage.get(), -1);
    EXPECT_FALSE(glIsTexture(firstBlue));
    r().BindTexture(blueImage.get(), 0);
    EXPECT_EQ(quadShows(), blue);
    r().BindTexture(redImage.get(), 0);
    EXPECT_EQ(meshShows(), red);
    // Red and green log once each, although red is bound three times. Blue logs for its first name
    // and again for its second.
    EXPECT_EQ(log.Messages().size(), 4u);  // red, green, blue twice
}

// ReadPixels returns the same screenImage object each time. After it is bound as a texture and
// overwritten by a second read-back, the draw must still show the first frame's texels.
TEST_F(DeferredTexels, ReadPixelsKeepsTheScreenImageAsItWasBound) {
    // A frame of red read into the screen image, bound as a texture, then a
    // frame of green read over it: the texture still shows red.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    Image* screen = r().ReadPixels(0, 0, 0, 0);
    r().BindTexture(screen, 0);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_EQ(r().ReadPixels(0, 0, 0, 0), screen);
    EXPECT_EQ(quadShows(), (std::array<int, 3>{255, 0, 0}));
}

TEST_F(DeferredTexels, OffUploadsAtTheFirstBind) {
    // With deferral off, the texels and their mipmaps are uploaded at the bind: level 0 is 4 wide
    // and level 1 is 2.
    r().texelsOnFirstDraw = false;
    auto image = solid(0, 0, 255);
    r().BindTexture(image.get(), 0);
    EXPECT_EQ(levelParam(0, GL_TEXTURE_WIDTH), 4);
    EXPECT_EQ(levelParam(1, GL_TEXTURE_WIDTH), 2);
    EXPECT_EQ(quadShows(), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(GlRendererTest, BindWithModeMinusOneDeletesAndTheNextBindUploadsAgain) {
    auto image = makeImage(4, 4, 24);
    r().BindTexture(image.get(), 0);
    const GLuint first = image->textureId;
    ASSERT_TRUE(glIsTexture(first));

    // Mode -1 deletes the GL name, resets textureId to 0 and disables texturing.
    r().BindTexture(image.get(), -1);
    EXPECT_EQ(image->textureId, 0u);
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    // Never uploaded before: uploaded and deleted again.
    auto fresh = makeImage(4, 4, 32);
    // An image bound with -1 that has never had a name still gets one, which logs, before it is
    // deleted. That makes two messages so far.
    r().BindTexture(fresh.get(), -1);
    EXPECT_EQ(fresh->textureId, 0u);
    EXPECT_EQ(log.Messages().size(), 2u);

    // Binding the deleted image again creates and logs a new name, the third message.
    r().BindTexture(image.get(), 0);
    EXPECT_NE(image->textureId, 0u);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(log.Messages().size(), 3u);
}

TEST_F(GlRendererTest, BindingNothingOrAnImageWithoutPixelsOnlyTurnsTexturingOff) {
    r().BindTexture(r().fontImage, 0);
    ASSERT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    // A null image turns texturing off, whatever the mode.
    r().BindTexture(nullptr, 5);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    // Re-enables texturing first, so the next check shows the pixel-less bind turning it off.
    r().BindTexture(r().fontImage, 0);
    Image empty;
    empty.SetSize(16, 16, 24);
    // The image has a size but no pixels, so it gets no name and writes no log message.
    r().BindTexture(&empty, 0);
    EXPECT_EQ(empty.textureId, 0u);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    // The font already has its name from Init, so binding it logs nothing either.
    EXPECT_TRUE(log.Messages().empty());
}

// ---- Built-in font -----------------------------------------------------------

TEST_F(GlRendererTest, FontImageHoldsTheGlyphsInTheirCells) {
    // The font is 16 columns by 8 rows of 8 x 8 cells. Character code g sits in column g % 16 and
    // row g / 16 - 1, so code 33 is in cell (1, 1) and 65 is in cell (1, 3).
    const Image* font = r().fontImage;
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(font->width, 128);
    ASSERT_EQ(font->height, 64);
    ASSERT_EQ(font->bitsPerPixel, 8);
    // Indexes the 8-bit pixels with y counted in stored rows, at 128 bytes per row.
    auto at = [&](int x, int y) { return int(font->pixels[y * 128 + x]); };
    // "!" (cell 1 of row 1): first glyph row ..#..
    EXPECT_EQ(at(9, 8), 0);
    EXPECT_EQ(at(11, 8), 255);
    // "A" (column 1, row 3), rows ..###, .#..#, #...#, #####, #...#
    const char* a[5] = {"..###", ".#..#", "#...#", "#####", "#...#"};
    for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 5; ++col) {
            // Cell column 1 starts at x 8, and the glyph starts one spare column further in. Cell
            // row 3 starts at y 24.
            EXPECT_EQ(at(8 + 1 + col, 24 + row), a[row][col] == '#' ? 255 : 0)
                << "A at " << col << "," << row;
        }
    }
    // The cell's spare column and rows, the space's cell and row 0 stay empty.
    int stray = 0;
    // Counts lit pixels outside the 5 x 5 top-left corner of each cell in rows 1 to 4. Rows 0 and
    // 5 to 7 must be empty throughout.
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

// Uses its own window, because the fixture clears the log after Init. The font's upload message
// must appear exactly once.
TEST(GlRendererFontLog, InitLogsTheFontUpload) {
    LogCapture log;
    GlWindow window(320, 240);
    ASSERT_TRUE(window.opened) << log.Text();
    EXPECT_EQ(log.Count("Texture " + std::to_string(window.renderer.fontImage->textureId) +
                        " uploaded!\n"),
              1);
}

// One vertex as DrawText emitted it: overlay position and texture coordinate.
struct TextVertex {
    float x, y, s, t;
    // Ordering is exact and lexicographic, which is used only for sorting.
    bool operator<(const TextVertex& o) const {
        return std::tie(x, y, s, t) < std::tie(o.x, o.y, o.s, o.t);
    }
    // Equality allows 1e-3 in position and 1e-5 in texture coordinate. std::find and the vector
    // comparisons in the tests use it.
    bool operator==(const TextVertex& o) const {
        return std::fabs(x - o.x) < 1e-3f && std::fabs(y - o.y) < 1e-3f &&
               std::fabs(s - o.s) < 1e-5f && std::fabs(t - o.t) < 1e-5f;
    }
};

// Lets gtest print vertices when a comparison fails.
std::ostream& operator<<(std::ostream& out, const TextVertex& v) {
    return out << "(" << v.x << "," << v.y << " st " << v.s << "," << v.t << ")";
}

// The quad corners of one glyph drawn at pen (px, py), width w, glyph code g.
std::vector<TextVertex> glyphQuad(float px, float py, float w, int g) {
    // s is the column times 1/16 and t is the row times 1/8, with row g / 16 - 1. For 'A' (65): s
    // = 1 * 0.0625 = 0.0625 and t = 4 * 0.125 - 0.125 = 0.375.
    const float s = (g % 16) * 0.0625f, t = (g / 16) * 0.125f - 0.125f;
    // The corners are top-left at py - 8, bottom-left at py, bottom-right at px + w, and top-right
    // at py - w. With w 7 the top-right corner sits one unit below the top-left.
    return {{px, py - 8, s, t},
            {px, py, s, t + 0.125f},
            {px + w, py, s + 0.0625f, t + 0.125f},
            {px + w, py - w, s + 0.0625f, t}};
}

// Runs `draw` in GL feedback mode inside the 640 x 480 overlay and returns the
// distinct vertices it emitted, sorted, plus how many polygons came out.
template <typename Draw>
std::vector<TextVertex> recordVertices(GLRenderer& r, Draw draw, int* polygons = nullptr) {
    // 65536 floats, enough for the longest text drawn in these tests.
    std::vector<float> buffer(1 << 16);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    // In feedback mode nothing reaches the framebuffer. GL writes the transformed vertices into
    // the buffer instead.
    glRenderMode(GL_FEEDBACK);
    r.Begin2D();
    draw();
    r.End2D();
    // Switching back to render mode returns the number of floats written.
    const GLint used = glRenderMode(GL_RENDER);
    std::vector<TextVertex> vertices;
    int count = 0;
    // Per vertex: window x, y, z, RGBA colour, texture s, t, r, q.
    constexpr int VERTEX_FLOATS = 11;
    for (GLint i = 0; i < used;) {
        const GLint token = static_cast<GLint>(buffer[i++]);
        // Only polygon records are expected, so any other token ends the scan.
        if (token != GL_POLYGON_TOKEN) break;
        const int n = static_cast<int>(buffer[i++]);
        ++count;
        for (int k = 0; k < n; ++k, i += VERTEX_FLOATS) {
            // Feedback gives window y counted from the bottom of the 480-high window. 480 - y
            // turns it back into overlay y from the top. s and t are floats 7 and 8 of each
            // vertex.
            const TextVertex v{buffer[i], 480.0f - buffer[i + 1], buffer[i + 7], buffer[i + 8]};
            // Corners shared between the polygons of one quad, or repeated across polygons, are
            // kept once.
            if (std::find(vertices.begin(), vertices.end(), v) == vertices.end()) {
                vertices.push_back(v);
            }
        }
    }
    if (polygons != nullptr) *polygons = count;
    std::sort(vertices.begin(), vertices.end());
    return vertices;
}

// Concatenates and sorts the expected quads without removing duplicates, so expected corners must
// all be distinct.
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
    // Lower case uses the capital's glyph cell, 7 wide. After sorting by x, the last vertex is at
    // 10 + 7 = 17.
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
    // Spaces emit no polygons. The font is still left bound, with texturing off afterwards.
    const auto none = recordVertices(
        r(), [&] { r().DrawText(5, 5, "   "); }, &polygons);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(polygons, 0);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(getInt(GL_TEXTURE_BINDING_2D), static_cast<GLint>(r().fontImage->textureId));

    // Texturing on with name 0 bound. DrawText with null text must leave both as they are.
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
    // 300 characters are cut to 255. The last pen is at 254 * 6 = 1524, its right edge at 1532,
    // and 1532 / 4 = 383.
    EXPECT_NEAR(vertices.back().x, (254 * 6 + 8) / 4.0f, 1e-3f);
}

TEST_F(GlRendererTest, TextShowsInTheCurrentColourOverTheClearColour) {
    r().BeginFrame();
    r().Begin2D();
    glColor4f(1, 1, 1, 1);
    r().DrawText(100, 100, "!");
    r().End2D();
    // "!" row 0 is ..#..: the glyph pixel at pen x + 3, y - 8 is lit; one
    // overlay unit is one pixel at 640 x 480.
    const Image* screen = r().ReadPixels(0, 0, 0, 0);
    // The glyph's top row is at pen y - 8 = 92. The lit column is the cell's spare column plus 2,
    // giving x 100 + 3 = 103. At 640 x 480 one overlay unit is one pixel.
    EXPECT_EQ(pixelOf(screen, 103, 92), (std::array<int, 3>{255, 255, 255}));
    // The unlit texel next to it has zero alpha, so the alpha test drops it and the pixel keeps
    // the clear colour.
    EXPECT_EQ(pixelOf(screen, 102, 92), CLEAR_RGB);
}

// ---- Read-back -------------------------------------------------------------------

TEST_F(GlRendererTest, ReadPixelsIsTightlyPackedBottomRowFirstAndStaysInTheDrawable) {
    // Bottom row red, the row above it green, via scissored clears.
    glEnable(GL_SCISSOR_TEST);
    glClearColor(1, 0, 0, 1);
    glScissor(0, 0, W, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 1, 0, 1);
    glScissor(0, 1, W, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // With a pack alignment of 4, a 5-pixel row of 15 bytes would be padded to 16. The test checks
    // that ReadPixels still returns unpadded rows.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);

    const Image* region = r().ReadPixels(0, 0, 5, 2);
    ASSERT_EQ(region->width, 5);
    ASSERT_EQ(region->height, 2);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(region->pixels[i * 3], 255) << i;  // row 0 (bottom): red
        EXPECT_EQ(region->pixels[i * 3 + 1], 0) << i;
        // Row 1 starts at byte 5 * 3 = 15, straight after row 0.
        EXPECT_EQ(region->pixels[15 + i * 3], 0) << i;  // row 1 straight after: green
        EXPECT_EQ(region->pixels[15 + i * 3 + 1], 255) << i;
    }

    struct Case {
        int x, y, w, h, expectW, expectH;
    };
    // Regions are clipped to the drawable. A request at 630 for 100 keeps 10. An origin of -5 with
    // size 10 keeps 5. At x = W the width is 0 while the height stays 10. Oversize requests clamp
    // to W x H, and a negative width gives 0.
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

TEST_F(GlRendererTest, ReadFrameBgrxHoldsTheSamePixelsAsReadPixelsAndOnlyForTheWholeDrawable) {
    // Four clear colours in the four quarters, so a swapped channel, a
    // flipped row order or a shifted row shows.
    glEnable(GL_SCISSOR_TEST);
    // q % 2 picks the left or right half and q / 2 the bottom or top half, since scissor y counts
    // from the bottom. The 0.5 and 0.25 channels catch a swap between channels.
    const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0.5f, 0.25f}};
    for (int q = 0; q < 4; ++q) {
        glClearColor(colours[q][0], colours[q][1], colours[q][2], 1);
        glScissor((q % 2) * W / 2, (q / 2) * H / 2, W / 2, H / 2);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glDisable(GL_SCISSOR_TEST);

    // Filled with 7 so that a refused call can be seen to leave the buffer unchanged.
    std::vector<uint8_t> bgrx(size_t(W) * H * 4, 7);
    ASSERT_TRUE(r().ReadFrameBgrx(bgrx.data(), W, H));
    const Image* rgb = r().ReadPixels(0, 0, 0, 0);
    ASSERT_EQ(rgb->width, W);
    ASSERT_EQ(rgb->height, H);
    size_t differing = 0;
    for (size_t i = 0; i < size_t(W) * H; ++i) {
        // Bytes 0 to 2 of each 4-byte pixel are blue, green and red, which map to RGB bytes 2, 1
        // and 0. The rows are in the same bottom-first order. The fourth byte is not compared.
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

}  // namespace
