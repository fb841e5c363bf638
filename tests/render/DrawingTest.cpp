// The renderers' drawing on real Mesa: the fixed state and matrices of the
// OpenGL 1.1 renderer, the interface's composite operations, and, for both
// renderers (OpenGL 1.1 and ES 2.0 shaders), the clear, the overlay
// mapping, meshes and per-vertex lighting as OpenGL 1.1 computes it.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "render/MatrixMath.h"
#include "tests/render/RendererFixture.h"

namespace {

// ---- Init and the frame state ---------------------------------------------

TEST_F(GlRendererTest, InitSetsTheFixedStateAndClearsToLightBlue) {
    for (GLenum cap :
         {GL_LIGHTING, GL_BLEND, GL_COLOR_MATERIAL, GL_DEPTH_TEST, GL_ALPHA_TEST, GL_NORMALIZE}) {
        EXPECT_TRUE(glIsEnabled(cap)) << "capability " << cap;
    }
    EXPECT_EQ(getInt(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(getInt(GL_ALPHA_TEST_FUNC), GL_GEQUAL);
    float ref = 0;
    glGetFloatv(GL_ALPHA_TEST_REF, &ref);
    EXPECT_NEAR(ref, 0.1f, 1e-3f);
    EXPECT_EQ(getInt(GL_BLEND_SRC), GL_SRC_ALPHA);
    EXPECT_EQ(getInt(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(getInt(GL_MATRIX_MODE), GL_MODELVIEW);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], W);
    EXPECT_EQ(viewport[3], H);
}

TEST(GlRendererInit, PerspectiveFor800x600Is30DegreesAspectFourThirds) {
    LogCapture log;
    RendererWindow window(Backend::Gl11, 800, 600);
    ASSERT_TRUE(window.opened) << log.Text();
    // gluPerspective(30, 1.3333334, 0.1, 400)
    const float f = 1.0f / std::tan(15.0f * static_cast<float>(M_PI) / 180.0f);
    const float aspect = 800.0f / 600.0f;
    expectMatrix(GL_PROJECTION_MATRIX,
                 {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (400.0f + 0.1f) / (0.1f - 400.0f), -1, 0,
                  0, 2 * 400.0f * 0.1f / (0.1f - 400.0f), 0});
    EXPECT_EQ(window.gl->width, 800);
    EXPECT_EQ(window.gl->height, 600);
    EXPECT_EQ(window.gl->screenImage->width, 800);
    EXPECT_EQ(window.gl->screenImage->bitsPerPixel, 24);
}

// The ES 2.0 renderer's own matrix stacks follow OpenGL's rules: Init's
// projection, SetMatrix on the current or the named stack, the overlay's
// push and pop.
// A program the driver cannot build (far more lights than it has uniforms
// for) gives no program and is reported with the driver's own message.
TEST(Gles2Programs, AVariantTheDriverRefusesGivesNoProgramAndSaysWhy) {
    LogCapture log;
    RendererWindow window(Backend::Gles2, 64, 64);
    ASSERT_TRUE(window.opened) << log.Text();
    log.Clear();
    EXPECT_EQ(gles2BuildProgram({4000, 1, true}).id, 0u);
    const std::string text = log.Text();
    const std::string headline = "Error: Can't link the shader program: ";
    ASSERT_EQ(text.rfind(headline, 0), 0u) << text;
    EXPECT_NE(text.find_first_not_of(" \n", headline.size()), std::string::npos) << text;
    EXPECT_EQ(text.find("no log"), std::string::npos) << text;
}

TEST(Gles2State, MatrixStacksFollowOpenGlsRules) {
    LogCapture log;
    RendererWindow window(Backend::Gles2, 800, 600);
    ASSERT_TRUE(window.opened) << log.Text();
    Gles2Renderer& r = *window.es;
    auto expectMat = [](const Mat4& actual, const Mat4& expected) {
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual.m[i], expected.m[i], 1e-5f) << i;
    };
    const Mat4 perspective = mat4Perspective(30.0, 800.0f / 600.0f, 0.1, 400.0);
    expectMat(r.Projection(), perspective);
    EXPECT_EQ(r.MatrixMode(), MATRIX_MODELVIEW);

    Matrix4 translate;
    translate.m[12] = 2.0f;
    translate.m[13] = 3.0f;
    Mat4 moved = mat4Identity();
    moved.m[12] = 2.0f;
    moved.m[13] = 3.0f;
    r.SetMatrix(&translate, MATRIX_PROJECTION);
    EXPECT_EQ(r.MatrixMode(), MATRIX_MODELVIEW);
    expectMat(r.Projection(), mat4Multiply(perspective, moved));
    r.SetMatrix(&translate, 0);
    expectMat(r.ModelView(), moved);
    r.SetMatrix(&translate, 0x1234);  // no such mode: the current one
    expectMat(r.ModelView(), mat4Multiply(moved, moved));

    r.Begin2D();
    EXPECT_FALSE(r.LightingOn());
    EXPECT_FALSE(r.DepthTestOn());
    expectMat(r.ModelView(), mat4Identity());
    expectMat(r.Projection(), mat4Ortho(0, 640, 480, 0, -1, 1));
    r.End2D();
    EXPECT_TRUE(r.LightingOn());
    EXPECT_TRUE(r.DepthTestOn());
    expectMat(r.ModelView(), mat4Multiply(moved, moved));
    expectMat(r.Projection(), mat4Multiply(perspective, moved));

    r.SetMatrixMode(MATRIX_PROJECTION);
    r.SetMatrix(nullptr, 0);
    expectMat(r.Projection(), mat4Identity());
    EXPECT_EQ(r.MatrixMode(), MATRIX_PROJECTION);
    r.Clear();  // identity into the current stack
    r.SetMatrix(nullptr, MATRIX_MODELVIEW);
    expectMat(r.ModelView(), mat4Identity());
}

// A white quad at the overlay rectangle (160, 120, 320, 240) covers the middle

class Drawing : public RendererPicture {};

TEST_P(Drawing, BeginFrameClearsToLightBlue) {
    r().BeginFrame();
    const Image* shot = screen();
    ASSERT_EQ(shot, window->screenImage());
    EXPECT_EQ(pixelOf(shot, 0, 0), CLEAR_RGB);
    EXPECT_EQ(pixelOf(shot, W / 2, H / 2), CLEAR_RGB);
    EXPECT_EQ(pixelOf(shot, W - 1, H - 1), CLEAR_RGB);
}

// The ES 2.0 renderer's matrices are GLU's: the projection of Init and a
// camera's view are those the OpenGL 1.1 renderer gets from gluPerspective
// and gluLookAt.
TEST(MatrixMath, PerspectiveAndLookAtAreGlusMatrices) {
    LogCapture log;
    RendererWindow window(Backend::Gl11, 800, 600);
    ASSERT_TRUE(window.opened) << log.Text();
    auto expectSame = [](GLenum which, const Mat4& ours) {
        float theirs[16];
        glGetFloatv(which, theirs);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(ours.m[i], theirs[i], 1e-5f) << "element " << i;
    };
    expectSame(GL_PROJECTION_MATRIX, mat4Perspective(30.0, 800.0f / 600.0f, 0.1, 400.0));
    struct View {
        Vec4 eye, target, up;
    };
    for (const View& v : {View{Vec4(0, 0, 10), Vec4(0, 0, 0), Vec4(0, 1, 0)},
                          View{Vec4(3, -7, 2.5f), Vec4(-1, 2, -4), Vec4(0.2f, 1, 0.1f)},
                          View{Vec4(0, 40, 0.5f), Vec4(0, 0, 0), Vec4(0, 0, -1)}}) {
        glLoadIdentity();
        gluLookAt(v.eye.x, v.eye.y, v.eye.z, v.target.x, v.target.y, v.target.z, v.up.x, v.up.y,
                  v.up.z);
        expectSame(GL_MODELVIEW_MATRIX, mat4LookAt(v.eye, v.target, v.up));
    }
    Mat4 a = mat4Identity(), b = mat4Identity();
    a.m[12] = 2;
    b.m[0] = 3;
    EXPECT_EQ(mat4Multiply(a, b).m[0], 3.0f);  // b first, then a's translation
    EXPECT_EQ(mat4Multiply(a, b).m[12], 2.0f);
}

// A white quad at the overlay rectangle (160, 120, 320, 240) covers the middle
// quarter of the window, whatever its size.
class OverlayMapping : public ::testing::TestWithParam<std::tuple<Backend, int, int>> {};

TEST_P(OverlayMapping, QuadLandsOnTheScaledRectangle) {
    const auto [backend, w, h] = GetParam();
    LogCapture log;
    RendererWindow window(backend, w, h);
    ASSERT_TRUE(window.opened) << log.Text();
    Renderer& r = *window.renderer;
    r.BeginFrame();
    r.Begin2D();
    r.BindTexture(nullptr, 0);
    r.SetMaterial(nullptr);
    r.DrawQuad(Vec4(160, 120, 320, 240), Vec4(0, 0, 0), Vec4(1, 1, 0));
    r.End2D();
    const Image* screen = r.ReadPixels(0, 0, 0, 0);
    const std::array<int, 3> white = {255, 255, 255};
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
                         ::testing::Combine(::testing::Values(Backend::Gl11, Backend::Gles2),
                                            ::testing::Values(800, 1000),
                                            ::testing::Values(600, 400)));

TEST_P(Drawing, DrawMeshReadsTheInterleavedVerticesAndSkipsEmptyMeshes) {
    r().BeginFrame();
    r().DrawMesh(nullptr);
    Mesh empty;
    r().DrawMesh(&empty);
    EXPECT_EQ(pixelOf(screen(), W / 2, H / 2), CLEAR_RGB);

    // Two triangles covering the view, drawn flat red.
    Mesh mesh;
    makeFullViewMesh(mesh);
    enterClipSpace();
    r().BindTexture(nullptr, 0);
    setColour(1, 0, 0, 1);
    r().DrawMesh(&mesh);
    EXPECT_EQ(pixelOf(screen(), 5, 5), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixelOf(screen(), W - 5, H - 5), (std::array<int, 3>{255, 0, 0}));
    if (window->gl != nullptr) {
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    }
}

// A frame of many draws, each from its own vertices: two large meshes (the
// ES 2.0 renderer's vertex buffer grows for each) and a quad in each 16 x 16
// cell of the overlay between and after them, thousands of draws in all
// (its buffer gets fresh storage many times over). Every cell shows the
// colour of the draw meant for it.
TEST_P(Drawing, EveryDrawOfALongFrameShowsItsOwnVertices) {
    constexpr int CELL = 16, COLUMNS = W / CELL, QUAD_ROWS = H / CELL - 1;
    const auto colourOf = [](int column, int row) {
        return std::array<int, 3>{10 + 6 * column, 10 + 8 * row, 128};
    };
    // A mesh of `triangles` triangles along the bottom row of cells from
    // `fromColumn` to `toColumn`: the last two cover them, the others have
    // no area.
    const auto stripMesh = [&](Mesh& mesh, int triangles, int fromColumn, int toColumn) {
        mesh.Allocate(triangles * 3);
        const float x0 = float(fromColumn * CELL), x1 = float(toColumn * CELL);
        const float y0 = float(QUAD_ROWS * CELL), y1 = float(H);
        const float corners[6][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
        for (int i = 0; i < triangles * 3; ++i) {
            const int corner = i - (triangles * 3 - 6);
            const float* at = corner >= 0 ? corners[corner] : corners[0];
            mesh.verts[i].position = Vec4(at[0], at[1], 0);
            mesh.verts[i].normal = Vec4(0, 0, 1);
        }
    };
    Mesh left, right;
    stripMesh(left, 4000, 0, COLUMNS / 2);          // 480,000 bytes of vertices
    stripMesh(right, 20000, COLUMNS / 2, COLUMNS);  // 2,400,000 bytes
    const auto drawQuads = [&](int fromRow, int toRow) {
        for (int row = fromRow; row < toRow; ++row) {
            for (int column = 0; column < COLUMNS; ++column) {
                const std::array<int, 3> c = colourOf(column, row);
                setColour(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1);
                r().DrawQuad(Vec4(float(column * CELL), float(row * CELL), CELL, CELL),
                             Vec4(0, 0, 0), Vec4(1, 1, 0));
            }
        }
    };
    r().BeginFrame();
    r().Begin2D();
    r().BindTexture(nullptr, 0);
    setColour(250 / 255.0f, 250 / 255.0f, 0, 1);
    r().DrawMesh(&left);
    drawQuads(0, QUAD_ROWS / 2);
    setColour(0, 250 / 255.0f, 250 / 255.0f, 1);
    r().DrawMesh(&right);
    drawQuads(QUAD_ROWS / 2, QUAD_ROWS);
    r().End2D();
    const Image* image = screen();
    int wrong = 0;
    for (int row = 0; row < QUAD_ROWS; ++row) {
        for (int column = 0; column < COLUMNS; ++column) {
            const auto seen = pixelOf(image, column * CELL + CELL / 2, row * CELL + CELL / 2);
            if (seen != colourOf(column, row) && ++wrong <= 5) {
                ADD_FAILURE() << "cell " << column << ", " << row << " shows " << seen[0] << " "
                              << seen[1] << " " << seen[2];
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(pixelOf(image, CELL / 2, H - CELL / 2), (std::array<int, 3>{250, 250, 0}));
    EXPECT_EQ(pixelOf(image, W - CELL / 2, H - CELL / 2), (std::array<int, 3>{0, 250, 250}));
}

// ---- Lighting ---------------------------------------------------------------

// What OpenGL 1.1 computes for one vertex at eye-space `v` with normal `n`
// (unit length): emission, the scene's ambient (0.2) and each light's
// ambient times the colour, then per light facing the vertex its diffuse
// term and, with the viewer at infinity, its specular term; clamped, 0..255.
std::array<int, 3> fixedFunction(Vec4 v, Vec4 n, const Material& m,
                                 const std::vector<Light>& lights) {
    float sum[3] = {m.emission.x + 0.2f * m.color.x, m.emission.y + 0.2f * m.color.y,
                    m.emission.z + 0.2f * m.color.z};
    const float colour[3] = {m.color.x, m.color.y, m.color.z};
    const float specular[3] = {m.specular.x, m.specular.y, m.specular.z};
    for (const Light& light : lights) {
        float l[3] = {light.position.x, light.position.y, light.position.z};
        if (light.position.w != 0.0f) {
            l[0] = l[0] / light.position.w - v.x;
            l[1] = l[1] / light.position.w - v.y;
            l[2] = l[2] / light.position.w - v.z;
        }
        const float length = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
        for (float& c : l) c /= length;
        const float ambient[3] = {light.ambient.x, light.ambient.y, light.ambient.z};
        const float diffuse[3] = {light.diffuse.x, light.diffuse.y, light.diffuse.z};
        const float shine[3] = {light.specular.x, light.specular.y, light.specular.z};
        const float nl = n.x * l[0] + n.y * l[1] + n.z * l[2];
        float h[3] = {l[0], l[1], l[2] + 1.0f};
        const float hl = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
        const float nh = (n.x * h[0] + n.y * h[1] + n.z * h[2]) / hl;
        for (int k = 0; k < 3; ++k) {
            sum[k] += ambient[k] * colour[k];
            if (nl <= 0.0f) continue;
            sum[k] += nl * diffuse[k] * colour[k];
            if (nh > 0.0f) sum[k] += std::pow(nh, m.shininess) * shine[k] * specular[k];
        }
    }
    std::array<int, 3> rgb;
    for (int k = 0; k < 3; ++k) rgb[k] = int(std::lround(std::clamp(sum[k], 0.0f, 1.0f) * 255.0f));
    return rgb;
}

void expectNear(std::array<int, 3> actual, std::array<int, 3> expected, const char* where) {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[k], expected[k], 2) << where << " channel " << k;
}

struct LightingCase {
    const char* what;
    std::vector<Light> lights;  // lights 0, 1, ... in order; light 1 is set and then switched off
    Material material;
};

Light makeLight(Vec4 position, Vec4 diffuse, Vec4 ambient, Vec4 specular) {
    return Light{position, diffuse, ambient, specular};
}

Material makeMaterial(Vec4 colour, Vec4 specular, float shininess, Vec4 emission) {
    return Material{colour, Vec4(0.9f, 0.9f, 0.9f, 1), specular, shininess, emission};
}

// The full-view mesh lit in eye space (identity matrices), read at the
// centre, where the light falls straight, and near a corner, which holds
// its vertex's colour: positional lights light the corners less, so per-pixel
// lighting or a light taken as directional shows there.
TEST_P(Drawing, LightingIsPerVertexAsOpenGl11ComputesIt) {
    const LightingCase cases[] = {
        {"directional, ambient, diffuse, specular and emission",
         {makeLight(Vec4(0, 0, 1, 0), Vec4(0.5f, 0.5f, 0.5f, 1), Vec4(0.2f, 0.2f, 0.2f, 1),
                    Vec4(0.3f, 0.2f, 0.1f, 1))},
         makeMaterial(Vec4(0.5f, 0.4f, 0.3f, 1), Vec4(0.5f, 0.5f, 0.5f, 1), 10.0f,
                      Vec4(0.1f, 0, 0, 1))},
        {"positional with a shiny material",
         {makeLight(Vec4(0, 0, 1, 1), Vec4(0.6f, 0.7f, 0.4f, 1), Vec4(0, 0.1f, 0, 1),
                    Vec4(0.5f, 0.5f, 0.5f, 1))},
         makeMaterial(Vec4(0.8f, 0.6f, 0.9f, 1), Vec4(0.6f, 0.3f, 0.2f, 1), 8.0f,
                      Vec4(0, 0, 0.05f, 1))},
        {"a light from behind adds its ambient only; a grazing one from the side",
         {makeLight(Vec4(0, 0, -1, 0), Vec4(1, 1, 1, 1), Vec4(0.1f, 0.2f, 0.3f, 1),
                    Vec4(1, 1, 1, 1)),
          makeLight(Vec4(1, 0.5f, 0.4f, 0), Vec4(0.4f, 0.3f, 0.2f, 1), Vec4(0, 0, 0, 1),
                    Vec4(0.2f, 0.2f, 0.2f, 1))},
         makeMaterial(Vec4(0.7f, 0.7f, 0.7f, 1), Vec4(1, 1, 1, 1), 0.0f, Vec4(0, 0, 0, 1))},
        {"three lights, one positional close by, clamped where they add up",
         {makeLight(Vec4(0.5f, 0.5f, 0.6f, 1), Vec4(0.9f, 0.9f, 0.9f, 1), Vec4(0.1f, 0.1f, 0.1f, 1),
                    Vec4(0.4f, 0.4f, 0.4f, 1)),
          makeLight(Vec4(0, 0, 1, 0), Vec4(0.5f, 0.2f, 0.1f, 1), Vec4(0, 0, 0, 1),
                    Vec4(0, 0, 0, 1)),
          makeLight(Vec4(-2, 1, 3, 1), Vec4(0.2f, 0.3f, 0.4f, 1), Vec4(0, 0, 0, 1),
                    Vec4(0.1f, 0.1f, 0.1f, 1))},
         makeMaterial(Vec4(0.9f, 0.5f, 0.4f, 1), Vec4(0.5f, 0.5f, 0.5f, 1), 20.0f,
                      Vec4(0, 0, 0, 1))},
    };
    Mesh mesh;
    makeFullViewMesh(mesh);
    for (const LightingCase& c : cases) {
        SCOPED_TRACE(c.what);
        r().BeginFrame();
        r().SetMatrix(nullptr, GL_PROJECTION);
        r().BindTexture(nullptr, 0);
        // Light 0 goes on, light 1 is set and switched off again, the rest
        // follow from index 2: a switched-off light must not count.
        Light off =
            makeLight(Vec4(0, 0, 1, 0), Vec4(1, 0, 0, 1), Vec4(1, 1, 1, 1), Vec4(1, 1, 1, 1));
        r().SetLight(1, &off);
        r().SetLight(1, nullptr);
        for (size_t i = 0; i < c.lights.size(); ++i) {
            Light light = c.lights[i];
            r().SetLight(i == 0 ? 0 : int(i) + 1, &light);
        }
        Material material = c.material;
        r().SetMaterial(&material);
        r().DrawMesh(&mesh);
        const Vec4 normal(0, 0, 1, 0);
        // The centre lies on the diagonal from (-1, -1) to (1, 1): the mean
        // of those two vertices' colours.
        const auto low = fixedFunction(Vec4(-1, -1, 0), normal, material, c.lights);
        const auto high = fixedFunction(Vec4(1, 1, 0), normal, material, c.lights);
        expectNear(pixelOf(screen(), W / 2, H / 2),
                   {(low[0] + high[0]) / 2, (low[1] + high[1]) / 2, (low[2] + high[2]) / 2},
                   "centre");
        expectNear(pixelOf(screen(), 0, H - 1),
                   fixedFunction(Vec4(-1, -1, 0), normal, material, c.lights), "corner");
        r().ResetState();
    }
}

// A light's position is taken in the view current at SetLight: moved with
// the model-view then, it stays where it was when the model-view changes.
TEST_P(Drawing, LightPositionIsFixedByTheModelViewAtTheCall) {
    Mesh mesh;
    makeFullViewMesh(mesh);
    Light light = makeLight(Vec4(0, 0, 1, 1), Vec4(1, 1, 1, 1), Vec4(0, 0, 0, 1), Vec4(0, 0, 0, 1));
    Material material = makeMaterial(Vec4(1, 1, 1, 1), Vec4(0, 0, 0, 1), 0.0f, Vec4(0, 0, 0, 1));
    r().BeginFrame();
    r().SetMatrix(nullptr, GL_PROJECTION);
    r().BindTexture(nullptr, 0);
    Matrix4 move;
    move.m[12] = -1.0f;  // the light ends at (-1, -1, 1) in eye space
    move.m[13] = -1.0f;
    r().SetMatrix(&move, 0);
    r().SetLight(0, &light);
    r().SetMatrix(nullptr, 0);
    r().SetMaterial(&material);
    r().DrawMesh(&mesh);
    const std::vector<Light> moved = {
        makeLight(Vec4(-1, -1, 1, 1), light.diffuse, light.ambient, light.specular)};
    expectNear(pixelOf(screen(), 0, H - 1),
               fixedFunction(Vec4(-1, -1, 0), Vec4(0, 0, 1, 0), material, moved), "near corner");
    expectNear(pixelOf(screen(), W - 1, 0),
               fixedFunction(Vec4(1, 1, 0), Vec4(0, 0, 1, 0), material, moved), "far corner");
}

INSTANTIATE_FOR_BOTH_RENDERERS(Drawing);

// ---- The OpenGL 1.1 renderer's state ------------------------------------------

TEST_F(GlRendererTest, End2DTurnsLightingAndDepthTestBackOn) {
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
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
        std::snprintf(text, sizeof text, "SetPerspective %g %.7g %g %g", fov, aspect, zNear, zFar);
        calls.push_back(text);
        GLRenderer::SetPerspective(fov, aspect, zNear, zFar);
    }
};

TEST(GlRendererInterface, CompositeOperationsGoThroughTheInterface) {
    LogCapture log;
    std::unique_ptr<Platform> platform(createSdlPlatform());
    ASSERT_TRUE(platform->OpenWindow(800, 600, false));
    {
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
    expectVec(GL_AMBIENT, {0.5f, 0.25f, 0.125f, 0.75f});  // colour, not the record's ambient
    expectVec(GL_DIFFUSE, {0.5f, 0.25f, 0.125f, 0.75f});
    expectVec(GL_SPECULAR, {0.2f, 0.3f, 0.4f, 1.0f});
    expectVec(GL_EMISSION, {0.1f, 0.0f, 0.05f, 1.0f});
    float shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_FLOAT_EQ(shininess, 12.0f);
    float colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[3], 0.75f);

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
    Matrix4 translate;
    translate.m[12] = 2.0f;
    translate.m[13] = 3.0f;

    // Mode 0 works on the current stack: here the projection.
    glMatrixMode(GL_PROJECTION);
    r().SetMatrix(nullptr, 0);
    EXPECT_EQ(getInt(GL_MATRIX_MODE), GL_PROJECTION);
    expectMatrix(GL_PROJECTION_MATRIX, IDENTITY);

    // A named mode multiplies onto that stack and returns to the model-view.
    r().SetMatrix(&translate, GL_PROJECTION);
    r().SetMatrix(&translate, GL_PROJECTION);
    EXPECT_EQ(getInt(GL_MATRIX_MODE), GL_MODELVIEW);
    expectMatrix(GL_PROJECTION_MATRIX, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 6, 0, 1});

    glLoadIdentity();
    r().SetMatrix(&translate, 0);
    expectMatrix(GL_MODELVIEW_MATRIX, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 0, 1});
    r().SetMatrix(nullptr, GL_MODELVIEW);
    expectMatrix(GL_MODELVIEW_MATRIX, IDENTITY);
}

}  // namespace
