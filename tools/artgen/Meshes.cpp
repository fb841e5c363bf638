// Meshes: extruded, bevelled letters from font outlines; a UV sphere; a
// subdivided backdrop plane. Everything is laid out in world units and then
// carried into model space by the inverse of the model transform.
#include "tools/artgen/Meshes.h"

#include <algorithm>
#include <cmath>

#include "tools/artgen/Glyphs.h"
#include "tools/artgen/Triangulate.h"

namespace art {
namespace {

struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator-(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 operator*(V3 a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}
float dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 cross3(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
V3 normalize(V3 a) {
    const float l = std::sqrt(dot(a, a));
    return l > 0 ? a * (1.0f / l) : a;
}

struct Vtx {
    V3 p, n;
    float u, v;
};

// Collects world-space triangles, wound counter-clockwise seen from the side
// their normals point to.
struct Builder {
    std::vector<Vtx> verts;

    void Tri(Vtx a, Vtx b, Vtx c) {
        const V3 g = cross3(b.p - a.p, c.p - a.p);
        if (dot(g, a.n + b.n + c.n) < 0) std::swap(b, c);
        verts.push_back(a);
        verts.push_back(b);
        verts.push_back(c);
    }
    void Quad(Vtx a, Vtx b, Vtx c, Vtx d) {
        Tri(a, b, c);
        Tri(a, c, d);
    }

    // World space to model space: undo the translation, then the rotation.
    std::vector<MeshVert> ToModel() const {
        const float c = std::cos(MODEL_RX), s = std::sin(MODEL_RX);
        std::vector<MeshVert> out;
        out.reserve(verts.size());
        for (const Vtx& v : verts) {
            const V3 p = v.p - V3{MODEL_TX, MODEL_TY, MODEL_TZ};
            MeshVert m;
            m.position = Vec4(p.x, c * p.y + s * p.z, -s * p.y + c * p.z);
            m.normal = Vec4(v.n.x, c * v.n.y + s * v.n.z, -s * v.n.y + c * v.n.z);
            m.u = v.u;
            m.v = v.v;
            out.push_back(m);
        }
        return out;
    }
};

// ---------------------------------------------------------------------------
// Letters

// Where the word stands (world units).
constexpr float WORD_WIDTH = 13.6f;   // from the left of "d" to the right of "v"
constexpr float BASELINE_Y = -2.45f;  // baseline height at the front face
constexpr float FRONT_Z = -15.55f;    // front face at the baseline
constexpr float DEPTH = 0.95f;        // letter thickness
constexpr float LEAN = 0.45f;         // radians the letters lean towards the viewer
constexpr float BEVEL = 0.075f;       // bevel width and depth
constexpr float STAR_X = 9.4f;        // distance of the stars' centres from the middle
constexpr float STAR_Y = 1.25f;       // their centres' height above the baseline
constexpr float STAR_RADIUS = 1.35f;
constexpr float ARC_PERIOD = 1.6f;   // side texture repeat along the outline
constexpr float SMOOTH_COS = 0.80f;  // edges meeting flatter than this share normals

// One contour of a letter in the letter plane (world units, x to the right
// as read, y up), with what the extrusion needs per vertex.
struct Ring {
    std::vector<Pt> p;       // outline
    std::vector<Pt> inset;   // outline moved into the letter by BEVEL
    std::vector<Pt> en;      // outward normal of edge i -> i+1
    std::vector<float> arc;  // outline length up to vertex i
};

Ring makeRing(const Contour& c) {
    Ring r;
    r.p = c;
    const size_t n = c.size();
    r.en.resize(n);
    r.arc.resize(n + 1, 0.0f);
    for (size_t i = 0; i < n; ++i) {
        const Pt a = c[i], b = c[(i + 1) % n];
        float dx = b.x - a.x, dy = b.y - a.y;
        const float len = std::hypot(dx, dy);
        if (len > 0) dx /= len, dy /= len;
        r.en[i] = {-dy, dx};  // the filled side is on the right of travel
        r.arc[i + 1] = r.arc[i] + len;
    }
    r.inset.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Pt e0 = r.en[(i + n - 1) % n], e1 = r.en[i];
        Pt m{e0.x + e1.x, e0.y + e1.y};
        const float ml = std::hypot(m.x, m.y);
        if (ml < 1e-4f)
            m = e1;
        else
            m = {m.x / ml, m.y / ml};
        const float cosHalf = std::max(m.x * e1.x + m.y * e1.y, 0.34f);
        const float d = BEVEL / cosHalf;
        r.inset[i] = {c[i].x - m.x * d, c[i].y - m.y * d};
    }
    return r;
}

// The outward normal in the letter plane at vertex i for the edge k
// (k = i or i - 1): averaged where the outline is smooth, the edge's own at
// a corner.
Pt vertexNormal(const Ring& r, size_t i, size_t k) {
    const size_t n = r.p.size();
    const Pt e0 = r.en[(i + n - 1) % n], e1 = r.en[i];
    if (e0.x * e1.x + e0.y * e1.y < SMOOTH_COS) return r.en[k];
    Pt m{e0.x + e1.x, e0.y + e1.y};
    const float ml = std::hypot(m.x, m.y);
    return ml > 0 ? Pt{m.x / ml, m.y / ml} : e1;
}

}  // namespace

std::vector<MeshVert> logoMesh(const Font& font) {
    float widthEm = 0;
    const Shape em = font.Outline("divizev", -0.015f, 0.0f, &widthEm);
    float minX = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const Contour& c : em)
        for (Pt p : c)
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
    const float scale = WORD_WIDTH / (maxX - minX);
    const float centre = (minX + maxX) * 0.5f;
    // The front gradient: the top of the tallest letter at the band's top,
    // half the x-height at the horizon.
    const float xHeight = 0.547f * scale;
    const float top = maxY * scale;
    auto frontV = [&](float y) {
        const float t = FRONT_HORIZON * (top - y) / (top - 0.5f * xHeight);
        return FRONT_V0 + (FRONT_V1 - FRONT_V0) * std::clamp(t, 0.0f, 1.0f);
    };

    Shape plane;  // the word in the letter plane, world units
    for (const Contour& c : em) {
        Contour w;
        for (Pt p : c) w.push_back({(p.x - centre) * scale, p.y * scale});
        plane.push_back(w);
    }
    // A star at either end, beyond the word: the sweeping cameras of the
    // first two scenes fly over them before and after the letters, and the
    // final pose leaves them outside its view.
    for (float side : {-1.0f, 1.0f}) {
        Contour star;
        for (int k = 0; k < 10; ++k) {  // clockwise from the top point
            const double a = M_PI / 2 - k * M_PI / 5;
            const float r = (k % 2) ? STAR_RADIUS * 0.45f : STAR_RADIUS;
            star.push_back(
                {side * STAR_X + r * float(std::cos(a)), STAR_Y + r * float(std::sin(a))});
        }
        plane.push_back(star);
    }

    // Letter plane (x, y) and depth z (0 at the front) to world: read from
    // the front, x runs towards world -x; the letters lean towards -z.
    const V3 up{0, std::cos(LEAN), -std::sin(LEAN)};
    const V3 back{0, std::sin(LEAN), std::cos(LEAN)};
    const V3 origin{0, BASELINE_Y, FRONT_Z};
    auto world = [&](Pt p, float z) { return origin + V3{-p.x, 0, 0} + up * p.y + back * z; };
    auto worldN = [&](float nx, float ny, float nz) {
        return normalize(V3{-nx, 0, 0} + up * ny + back * nz);
    };
    const float faceU0 = -WORD_WIDTH * 0.5f;

    Builder b;
    for (const Region& region : regions(plane)) {
        std::vector<Ring> rings{makeRing(region.outer)};
        for (const Contour& h : region.holes) rings.push_back(makeRing(h));

        // Front and back faces from the inset outlines.
        std::vector<Contour> insetHoles;
        for (size_t k = 1; k < rings.size(); ++k) insetHoles.push_back(rings[k].inset);
        for (const auto& t : triangulate(rings[0].inset, insetHoles)) {
            Vtx f[3], k[3];
            for (int j = 0; j < 3; ++j) {
                const float u = (t[j].x - faceU0) / WORD_WIDTH;
                f[j] = {world(t[j], 0), worldN(0, 0, -1), u, frontV(t[j].y)};
                k[j] = {world(t[j], DEPTH), worldN(0, 0, 1), u, frontV(t[j].y)};
            }
            b.Tri(f[0], f[1], f[2]);
            b.Tri(k[0], k[1], k[2]);
        }

        // Bevels and side walls, edge by edge.
        for (const Ring& r : rings) {
            const size_t n = r.p.size();
            for (size_t i = 0; i < n; ++i) {
                const size_t j = (i + 1) % n;
                const Pt na = vertexNormal(r, i, i), nb = vertexNormal(r, j, i);
                const float ua = r.arc[i] / ARC_PERIOD, ub = r.arc[i + 1] / ARC_PERIOD;
                const V3 sa = worldN(na.x, na.y, 0), sb = worldN(nb.x, nb.y, 0);
                const V3 fa = worldN(na.x, na.y, -1), fb = worldN(nb.x, nb.y, -1);
                const V3 ka = worldN(na.x, na.y, 1), kb = worldN(nb.x, nb.y, 1);
                // front bevel: inset at the face to the outline one bevel deep
                b.Quad({world(r.inset[i], 0), fa, ua, BEVEL_V0},
                       {world(r.inset[j], 0), fb, ub, BEVEL_V0},
                       {world(r.p[j], BEVEL), fb, ub, BEVEL_V1},
                       {world(r.p[i], BEVEL), fa, ua, BEVEL_V1});
                // side wall
                b.Quad({world(r.p[i], BEVEL), sa, ua, SIDE_V0},
                       {world(r.p[j], BEVEL), sb, ub, SIDE_V0},
                       {world(r.p[j], DEPTH - BEVEL), sb, ub, SIDE_V1},
                       {world(r.p[i], DEPTH - BEVEL), sa, ua, SIDE_V1});
                // back bevel
                b.Quad({world(r.p[i], DEPTH - BEVEL), ka, ua, BEVEL_V1},
                       {world(r.p[j], DEPTH - BEVEL), kb, ub, BEVEL_V1},
                       {world(r.inset[j], DEPTH), kb, ub, BEVEL_V0},
                       {world(r.inset[i], DEPTH), ka, ua, BEVEL_V0});
            }
        }
    }
    return b.ToModel();
}

// ---------------------------------------------------------------------------
// Ball and plane

namespace {
constexpr V3 BALL_CENTRE{-2.7f, -7.1f, -19.1f};
constexpr float BALL_RADIUS = 1.2f;
constexpr float BALL_TILT = 0.35f;  // radians about the view axis, as the classic bouncing ball
constexpr int BALL_SLICES = 64, BALL_STACKS = 32;

constexpr float PLANE_Z = -7.0f;  // a wall behind the letters, facing the cameras
constexpr float PLANE_X0 = -60.0f, PLANE_X1 = 60.0f, PLANE_Y0 = -72.0f, PLANE_Y1 = 52.0f;
constexpr float PLANE_TILE = 4.0f;       // world units per tile
constexpr float PLANE_BAND_TOP = 24.0f;  // top of the first band's row of tiles
}  // namespace

std::vector<MeshVert> ballMesh() {
    const float ct = std::cos(BALL_TILT), st = std::sin(BALL_TILT);
    auto vertex = [&](int slice, int stack) {
        const double lon = 2.0 * M_PI * slice / BALL_SLICES;
        const double lat = M_PI * stack / BALL_STACKS;  // 0 at the top pole
        const V3 n0{float(std::sin(lat) * std::cos(lon)), float(std::cos(lat)),
                    float(std::sin(lat) * std::sin(lon))};
        const V3 n{ct * n0.x - st * n0.y, st * n0.x + ct * n0.y, n0.z};
        return Vtx{BALL_CENTRE + n * BALL_RADIUS, n, float(slice) / BALL_SLICES,
                   float(stack) / BALL_STACKS};
    };
    Builder b;
    for (int stack = 0; stack < BALL_STACKS; ++stack) {
        for (int slice = 0; slice < BALL_SLICES; ++slice) {
            const Vtx a = vertex(slice, stack), c = vertex(slice + 1, stack + 1);
            const Vtx bb = vertex(slice + 1, stack), d = vertex(slice, stack + 1);
            if (stack > 0) b.Tri(a, bb, c);
            if (stack < BALL_STACKS - 1) b.Tri(a, c, d);
        }
    }
    return b.ToModel();
}

std::vector<MeshVert> planeMesh() {
    // One quad per tile; each row of tiles takes its band of the texture
    // (rows above the first band or below the last repeat the end bands).
    Builder b;
    const V3 n{0, 0, -1};
    const int columns = int((PLANE_X1 - PLANE_X0) / PLANE_TILE);
    const int rows = int((PLANE_Y1 - PLANE_Y0) / PLANE_TILE);
    for (int j = 0; j < rows; ++j) {
        const float yTop = PLANE_Y1 - PLANE_TILE * float(j), yBottom = yTop - PLANE_TILE;
        const int band =
            std::clamp(int(std::lround((PLANE_BAND_TOP - yTop) / PLANE_TILE)), 0, PLANE_BANDS - 1);
        const float v0 = float(band) / PLANE_BANDS, v1 = float(band + 1) / PLANE_BANDS;
        for (int i = 0; i < columns; ++i) {
            const float x0 = PLANE_X0 + PLANE_TILE * float(i), x1 = x0 + PLANE_TILE;
            const float u0 = -x0 / PLANE_TILE, u1 = -x1 / PLANE_TILE;
            b.Quad({{x0, yTop, PLANE_Z}, n, u0, v0}, {{x1, yTop, PLANE_Z}, n, u1, v0},
                   {{x1, yBottom, PLANE_Z}, n, u1, v1}, {{x0, yBottom, PLANE_Z}, n, u0, v1});
        }
    }
    return b.ToModel();
}

}  // namespace art
