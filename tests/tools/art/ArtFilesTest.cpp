// The generated art as the demo loads it: every file through the
// ResourceManager with the intended sizes and depths and without an error
// line, overlays with the transparency they are drawn for, and meshes that
// the timeline's camera paths frame (the whole word and the ball in the final
// pose, the letters whole in the fly-by, the backdrop behind every view of
// the rise).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Scene.h"
#include "engine/resources/Image.h"
#include "engine/resources/Manager.h"
#include "engine/resources/Mesh.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/LogCapture.h"

namespace {

const std::string DATA = buildpaths::dataDir();

Image* loadImage(const std::string& name) {
    return static_cast<Image*>(resourceManager.Load(RES_IMAGE, (DATA + "/images/" + name).c_str()));
}
Mesh* loadMesh(const std::string& name) {
    return static_cast<Mesh*>(resourceManager.Load(RES_MESH, (DATA + "/meshes/" + name).c_str()));
}

bool hasErrorLine(const LogCapture& log) {
    for (const std::string& m : log.Messages())
        if (m.rfind("Error", 0) == 0) return true;
    return false;
}

TEST(ArtFiles, EveryImageLoadsWithItsIntendedSizeAndDepth) {
    struct Case {
        const char* name;
        int width, height, bits;
    };
    const Case cases[] = {
        {"font2.tga", 512, 512, 32},
        {"uv_letters.tga", 512, 512, 24},
        {"uv_boing.tga", 512, 256, 24},
        {"uv_plane.tga", 256, 4096, 24},
        {"border.tga", 1024, 1024, 32},
        {"arrow.tga", 256, 256, 32},
        {"arrow2.tga", 64, 32, 32},
        {"vuz_logo_final_1024.tga", 1024, 1024, 24},
        // The final picture's words patch: right of and below x 270, y 24 units.
        {"vuz_logo_final_words.tga", 599, 974, 24},
    };
    for (const Case& c : cases) {
        LogCapture log;
        Image* image = loadImage(c.name);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->width, c.width) << c.name;
        EXPECT_EQ(image->height, c.height) << c.name;
        EXPECT_EQ(image->bitsPerPixel, c.bits) << c.name;
        EXPECT_NE(image->pixels, nullptr) << c.name;
        EXPECT_FALSE(hasErrorLine(log)) << c.name << ": " << log.Text();
    }
}

TEST(ArtFiles, EveryMeshLoadsAsATriangleListWithUnitNormals) {
    for (const char* name : {"divizev.bmesh", "ball.bmesh", "plane.bmesh"}) {
        LogCapture log;
        Mesh* mesh = loadMesh(name);
        ASSERT_NE(mesh, nullptr) << name;
        EXPECT_FALSE(hasErrorLine(log)) << name << ": " << log.Text();
        ASSERT_GT(mesh->vertCount, 0) << name;
        EXPECT_EQ(mesh->vertCount % 3, 0) << name;
        int bad = 0;
        for (int i = 0; i < mesh->vertCount; ++i) {
            const MeshVert& v = mesh->verts[i];
            const float len = std::sqrt(v.normal.x * v.normal.x + v.normal.y * v.normal.y +
                                        v.normal.z * v.normal.z);
            if (!std::isfinite(v.position.x + v.position.y + v.position.z + v.u + v.v) ||
                std::fabs(len - 1.0f) > 1e-3f)
                ++bad;
        }
        EXPECT_EQ(bad, 0) << name;
    }
}

// Alpha of the pixel at (x, y), y counted from the top of the picture.
int alphaAt(const Image* image, int x, int y) {
    return image->pixels[(size_t(y) * image->width + x) * 4 + 3];
}

TEST(ArtFiles, OverlaysAreOpaqueWhereTheyDrawAndClearElsewhere) {
    const Image* border = loadImage("border.tga");
    ASSERT_NE(border->pixels, nullptr);
    // The quad spans 650 x 487.5 overlay units; the screen shows 640 x 480.
    auto at = [&](float ux, float uy) {
        return alphaAt(border, int(ux / 650.0f * border->width), int(uy / 487.5f * border->height));
    };
    EXPECT_EQ(at(320, 240), 0);  // middle
    EXPECT_EQ(at(120, 300), 0);
    EXPECT_EQ(at(2, 240), 255);  // left, right, top and bottom edges
    EXPECT_EQ(at(637, 240), 255);
    EXPECT_EQ(at(320, 2), 255);
    EXPECT_EQ(at(320, 477), 255);

    for (const char* name : {"arrow.tga", "arrow2.tga", "font2.tga"}) {
        const Image* image = loadImage(name);
        ASSERT_NE(image->pixels, nullptr) << name;
        int clear = 0, opaque = 0;
        for (int i = 0; i < image->width * image->height; ++i) {
            const int a = image->pixels[size_t(i) * 4 + 3];
            clear += a == 0;
            opaque += a == 255;
        }
        EXPECT_GT(clear, image->width * image->height / 4) << name;
        EXPECT_GT(opaque, image->width * image->height / 50) << name;
    }
}

// ---------------------------------------------------------------------------
// Framing: the meshes in world space, seen through the timeline's cameras
// (30 degree vertical field of view, 4:3 window).

struct P3 {
    double x, y, z;
};

// The model transform of the frame composition: translate, then a rotation
// of pi/22 about x applied first.
std::vector<P3> worldPoints(const Mesh* mesh) {
    Matrix4 m;
    m.Translate(4.25f, 1.5f, -15.0f);
    m.SetRotation(0.14279966f, 0.0f, 0.0f);
    std::vector<P3> out;
    for (int i = 0; i < mesh->vertCount; ++i) {
        const Vec4& p = mesh->verts[i].position;
        out.push_back({m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12],
                       m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13],
                       m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14]});
    }
    return out;
}

struct View {
    P3 eye, forward, side, up;
};
P3 sub(P3 a, P3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(P3 a, P3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
P3 cross(P3 a, P3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
P3 unit(P3 a) {
    const double l = std::sqrt(dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}
View lookAt(P3 eye, P3 target, P3 up) {
    const P3 f = unit(sub(target, eye));
    const P3 s = unit(cross(f, up));
    return {eye, f, s, cross(s, f)};
}

const double TAN_HALF_FOV = std::tan(15.0 * M_PI / 180.0);
const double ASPECT = 4.0 / 3.0;

// Normalised device x and y of a point (inside the view: both within -1..1).
void project(const View& v, P3 p, double* x, double* y, double* depth) {
    const P3 d = sub(p, v.eye);
    *depth = dot(d, v.forward);
    *x = dot(d, v.side) / (*depth * TAN_HALF_FOV * ASPECT);
    *y = dot(d, v.up) / (*depth * TAN_HALF_FOV);
}

// The rise's camera for a cosine c (1 at its start, -1 at its end).
View risePose(double c) {
    const double y = -12.5 - 12.25 * c;
    return lookAt({0, -24.5 - 12.25 * c - 0.82 * 4, -22 - 0.82 * 10.5}, {0, y, -15}, {0, 1, 0});
}
const View FINAL_POSE =
    lookAt({0, -12.25 - 0.82 * 4, -22 - 0.82 * 10.5}, {0, -0.25, -15}, {0, 1, 0});

// The logo mesh holds the word and, beyond its ends (|x| > 7.5 in the
// world), a star at either side for the sweeping cameras to pass.
constexpr double WORD_HALF_WIDTH = 7.5;
std::vector<P3> wordPoints(const std::vector<P3>& logo, bool word) {
    std::vector<P3> out;
    for (const P3& p : logo)
        if ((std::fabs(p.x) < WORD_HALF_WIDTH) == word) out.push_back(p);
    return out;
}

TEST(ArtFraming, FinalPoseShowsTheWholeWordAndTheBallButNotTheStars) {
    const std::vector<P3> logo = worldPoints(loadMesh("divizev.bmesh"));
    const std::vector<P3> stars = wordPoints(logo, false);
    ASSERT_FALSE(stars.empty());
    for (const P3& p : stars) {
        double x, y, depth;
        project(FINAL_POSE, p, &x, &y, &depth);
        ASSERT_GT(std::fabs(x), 1.0);
    }
    for (const char* name : {"divizev.bmesh", "ball.bmesh"}) {
        double minX = 9, maxX = -9, minY = 9, maxY = -9;
        const std::vector<P3> points =
            name[0] == 'd' ? wordPoints(logo, true) : worldPoints(loadMesh(name));
        for (const P3& p : points) {
            double x, y, depth;
            project(FINAL_POSE, p, &x, &y, &depth);
            ASSERT_GT(depth, 1.0) << name;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
        EXPECT_GT(minX, -0.97) << name;
        EXPECT_LT(maxX, 0.97) << name;
        EXPECT_GT(minY, -0.97) << name;
        EXPECT_LT(maxY, 0.97) << name;
        if (std::string(name) == "divizev.bmesh") {
            EXPECT_GT(maxX - minX, 1.6) << "the word fills the width";
        }
    }
}

TEST(ArtFraming, FlybyShowsTheLettersWholeAndReadingLeftToRight) {
    // The fly-by camera only moves along x, which changes no vertical
    // position on screen: one pose shows the vertical fit of all of them.
    const View v = lookAt({0, 0, -25}, {0, -0.6, -15}, {0, 1, 0});
    const std::vector<P3> pts = wordPoints(worldPoints(loadMesh("divizev.bmesh")), true);
    double minY = 9, maxY = -9, minWx = 99, maxWx = -99;
    for (const P3& p : pts) {
        double x, y, depth;
        project(v, p, &x, &y, &depth);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
        minWx = std::min(minWx, p.x), maxWx = std::max(maxWx, p.x);
    }
    EXPECT_GT(minY, -0.9);
    EXPECT_LT(maxY, 0.9);
    EXPECT_GT(maxY - minY, 0.8) << "letters fill a good part of the height";
    // The word stretches across most of the sweep from x = +10 to -10.
    EXPECT_LT(minWx, -6.0);
    EXPECT_GT(maxWx, 6.0);
    // Screen right is world -x in this view, so the word starts at the +x
    // end with its "d": the ascender, the highest stroke of that letter,
    // stands on the letter's right as read, towards -x.
    double sumX = 0, n = 0, top = -99;
    for (const P3& p : pts)
        if (p.x > maxWx - 2.0) sumX += p.x, n += 1, top = std::max(top, p.y);
    double stemX = 0, stemN = 0;
    for (const P3& p : pts)
        if (p.x > maxWx - 2.0 && p.y > top - 0.05) stemX += p.x, stemN += 1;
    ASSERT_GT(stemN, 0);
    EXPECT_LT(stemX / stemN, sumX / n - 0.3);
}

TEST(ArtFraming, TheSweepingCamerasAlwaysHaveTheLogoInView) {
    // Overhead (+x up on screen) and fly-by, each sweeping along x by the
    // cosine of its time.
    const std::vector<P3> logo = worldPoints(loadMesh("divizev.bmesh"));
    for (double c = 1.0; c >= -1.0; c -= 0.05) {
        const View views[2] = {lookAt({9 * c, 3, -15.9}, {9 * c, 0.4, -15.9}, {1, 0, 0}),
                               lookAt({10 * c, 0, -25}, {10 * c, -0.6, -15}, {0, 1, 0})};
        for (int k = 0; k < 2; ++k) {
            int inView = 0;
            for (const P3& p : logo) {
                double x, y, depth;
                project(views[k], p, &x, &y, &depth);
                inView += depth > 0.1 && std::fabs(x) < 1.0 && std::fabs(y) < 1.0;
            }
            EXPECT_GT(inView, 0) << (k == 0 ? "overhead" : "fly-by") << " at c = " << c;
        }
    }
}

TEST(ArtFraming, OverheadCameraFliesAboveTheLetters) {
    for (const P3& p : worldPoints(loadMesh("divizev.bmesh"))) ASSERT_LT(p.y, 3.0 - 0.5);
}

TEST(ArtFraming, BackdropFillsEveryViewOfTheRiseAndStaysBehind) {
    const std::vector<P3> plane = worldPoints(loadMesh("plane.bmesh"));
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9, z0 = 1e9, z1 = -1e9;
    for (const P3& p : plane) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y),
        y1 = std::max(y1, p.y);
        z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
    }
    ASSERT_LT(z1 - z0, 1e-3) << "a flat wall facing the cameras";
    for (const char* name : {"divizev.bmesh", "ball.bmesh"}) {
        for (const P3& p : worldPoints(loadMesh(name))) ASSERT_LT(p.z, z0 - 1.0) << name;
    }

    for (double c = 1.0; c >= -1.0; c -= 0.25) {
        const View v = risePose(c);
        for (double sx : {-1.0, 1.0})
            for (double sy : {-1.0, 1.0}) {
                const P3 dir{v.forward.x + sx * TAN_HALF_FOV * ASPECT * v.side.x +
                                 sy * TAN_HALF_FOV * v.up.x,
                             v.forward.y + sx * TAN_HALF_FOV * ASPECT * v.side.y +
                                 sy * TAN_HALF_FOV * v.up.y,
                             v.forward.z + sx * TAN_HALF_FOV * ASPECT * v.side.z +
                                 sy * TAN_HALF_FOV * v.up.z};
                const double t = (z0 - v.eye.z) / dir.z;
                const double hx = v.eye.x + t * dir.x, hy = v.eye.y + t * dir.y;
                EXPECT_TRUE(hx > x0 && hx < x1 && hy > y0 && hy < y1)
                    << "c " << c << " corner " << sx << "," << sy;
            }
    }
}

TEST(ArtFraming, TheRisePassesTheBall) {
    // Out of sight above the view when the rise begins, in sight at its end.
    P3 centre{0, 0, 0};
    const std::vector<P3> ball = worldPoints(loadMesh("ball.bmesh"));
    for (const P3& p : ball) centre = {centre.x + p.x, centre.y + p.y, centre.z + p.z};
    centre = {centre.x / ball.size(), centre.y / ball.size(), centre.z / ball.size()};
    double x, y, depth;
    project(risePose(1.0), centre, &x, &y, &depth);
    EXPECT_GT(y, 1.0);
    project(FINAL_POSE, centre, &x, &y, &depth);
    EXPECT_LT(std::fabs(y), 1.0);
    EXPECT_LT(std::fabs(x), 1.0);
}

}  // namespace
