// Triangulate: holes are bridged into the outer contour (rightmost hole
// vertex to a visible outer vertex), then ears are clipped one by one.
#include "tools/artgen/Triangulate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace art {

float doubleArea(const Contour& c) {
    double a = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const Pt p = c[i], q = c[(i + 1) % c.size()];
        a += double(p.x) * q.y - double(q.x) * p.y;
    }
    return float(a);
}

namespace {

double cross(Pt o, Pt a, Pt b) {
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

bool insideTriangle(Pt p, Pt a, Pt b, Pt c) {
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

bool same(Pt a, Pt b) {
    return a.x == b.x && a.y == b.y;
}

bool pointInContour(Pt p, const Contour& c) {
    bool in = false;
    for (size_t i = 0, j = c.size() - 1; i < c.size(); j = i++) {
        if ((c[i].y > p.y) != (c[j].y > p.y) &&
            p.x < (c[j].x - c[i].x) * (p.y - c[i].y) / (c[j].y - c[i].y) + c[i].x)
            in = !in;
    }
    return in;
}

// Joins `hole` (clockwise) into `poly` (counter-clockwise) through a bridge
// from the hole's rightmost vertex to a vertex of poly it can see.
void bridgeHole(Contour& poly, const Contour& hole) {
    size_t hm = 0;
    for (size_t i = 1; i < hole.size(); ++i)
        if (hole[i].x > hole[hm].x) hm = i;
    const Pt m = hole[hm];

    // Nearest crossing of the ray from m towards +x with an edge of poly.
    double bestX = std::numeric_limits<double>::max();
    size_t candidate = 0;
    bool found = false;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Pt a = poly[i], b = poly[(i + 1) % poly.size()];
        if ((a.y > m.y) == (b.y > m.y)) continue;
        const double x = a.x + (double(m.y) - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
        if (x < m.x || x >= bestX) continue;
        bestX = x;
        candidate = a.x > b.x ? i : (i + 1) % poly.size();
        found = true;
    }
    if (!found) {  // fall back to the nearest vertex
        double best = std::numeric_limits<double>::max();
        for (size_t i = 0; i < poly.size(); ++i) {
            const double d = std::hypot(poly[i].x - m.x, poly[i].y - m.y);
            if (d < best) best = d, candidate = i;
        }
    } else {
        // A reflex vertex inside the triangle (m, crossing, candidate) may
        // block the view; take the one with the smallest angle to the ray.
        const Pt i0{float(bestX), m.y};
        const Pt p = poly[candidate];
        double bestAngle = std::numeric_limits<double>::max();
        for (size_t i = 0; i < poly.size(); ++i) {
            const Pt q = poly[i];
            if (same(q, p)) continue;
            const Pt prev = poly[(i + poly.size() - 1) % poly.size()];
            const Pt next = poly[(i + 1) % poly.size()];
            if (cross(prev, q, next) > 0) continue;  // convex
            const bool inTri =
                (p.y > m.y) ? insideTriangle(q, m, i0, p) : insideTriangle(q, m, p, i0);
            if (!inTri) continue;
            const double angle = std::atan2(std::fabs(double(q.y) - m.y), double(q.x) - m.x);
            if (angle < bestAngle) bestAngle = angle, candidate = i;
        }
    }

    Contour merged;
    merged.reserve(poly.size() + hole.size() + 2);
    for (size_t i = 0; i <= candidate; ++i) merged.push_back(poly[i]);
    for (size_t k = 0; k <= hole.size(); ++k) merged.push_back(hole[(hm + k) % hole.size()]);
    for (size_t i = candidate; i < poly.size(); ++i) merged.push_back(poly[i]);
    poly = std::move(merged);
}

}  // namespace

std::vector<std::array<Pt, 3>> triangulate(const Contour& outerIn,
                                           const std::vector<Contour>& holesIn) {
    std::vector<std::array<Pt, 3>> tris;
    Contour poly = outerIn;
    if (poly.size() < 3) return tris;
    if (doubleArea(poly) < 0) std::reverse(poly.begin(), poly.end());
    std::vector<Contour> holes = holesIn;
    for (Contour& h : holes)
        if (doubleArea(h) > 0) std::reverse(h.begin(), h.end());
    std::sort(holes.begin(), holes.end(), [](const Contour& a, const Contour& b) {
        float ax = a[0].x, bx = b[0].x;
        for (Pt p : a) ax = std::max(ax, p.x);
        for (Pt p : b) bx = std::max(bx, p.x);
        return ax > bx;
    });
    for (const Contour& h : holes)
        if (h.size() >= 3) bridgeHole(poly, h);

    std::vector<size_t> idx(poly.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = i;
    size_t guard = 0;
    while (idx.size() > 3 && guard < 100000) {
        ++guard;
        const size_t n = idx.size();
        bool clipped = false;
        // Prefer the ear with the best-shaped triangle among the first found.
        for (size_t k = 0; k < n && !clipped; ++k) {
            const Pt a = poly[idx[(k + n - 1) % n]], b = poly[idx[k]], c = poly[idx[(k + 1) % n]];
            const double area = cross(a, b, c);
            if (area <= 0) {
                if (area == 0 && (same(a, b) || same(b, c))) {  // degenerate: drop it
                    idx.erase(idx.begin() + long(k));
                    clipped = true;
                }
                continue;
            }
            bool blocked = false;
            for (size_t j = 0; j < n && !blocked; ++j) {
                const Pt p = poly[idx[j]];
                if (same(p, a) || same(p, b) || same(p, c)) continue;
                const Pt pp = poly[idx[(j + n - 1) % n]], pn = poly[idx[(j + 1) % n]];
                if (cross(pp, p, pn) > 0) continue;  // only reflex vertices can block
                blocked = insideTriangle(p, a, b, c);
            }
            if (blocked) continue;
            tris.push_back({a, b, c});
            idx.erase(idx.begin() + long(k));
            clipped = true;
        }
        if (!clipped) {  // numerically stuck: cut the flattest remaining corner
            size_t best = 0;
            double bestArea = -std::numeric_limits<double>::max();
            for (size_t k = 0; k < n; ++k) {
                const double area =
                    cross(poly[idx[(k + n - 1) % n]], poly[idx[k]], poly[idx[(k + 1) % n]]);
                if (area > bestArea) bestArea = area, best = k;
            }
            if (bestArea > 0)
                tris.push_back(
                    {poly[idx[(best + n - 1) % n]], poly[idx[best]], poly[idx[(best + 1) % n]]});
            idx.erase(idx.begin() + long(best));
        }
    }
    if (idx.size() == 3) {
        const Pt a = poly[idx[0]], b = poly[idx[1]], c = poly[idx[2]];
        if (cross(a, b, c) > 0) tris.push_back({a, b, c});
    }
    return tris;
}

std::vector<Region> regions(const Shape& shape) {
    // With the filled side on the right of travel, outer contours run
    // clockwise (negative area) and holes counter-clockwise.
    std::vector<Region> out;
    std::vector<const Contour*> holes;
    for (const Contour& c : shape) {
        if (doubleArea(c) < 0)
            out.push_back({c, {}});
        else
            holes.push_back(&c);
    }
    for (const Contour* h : holes) {
        Region* best = nullptr;
        float bestArea = std::numeric_limits<float>::max();
        for (Region& r : out) {
            const float area = std::fabs(doubleArea(r.outer));
            if (pointInContour((*h)[0], r.outer) && area < bestArea) best = &r, bestArea = area;
        }
        if (best) best->holes.push_back(*h);
    }
    return out;
}

}  // namespace art
