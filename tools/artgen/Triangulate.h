// Triangulate: ear clipping of polygons with holes, for the flat faces of
// the extruded letters.
#pragma once

#include <array>
#include <vector>

#include "demo/lettering/Raster.h"

namespace art {

// Twice the signed area of a contour (positive: counter-clockwise, y up).
float doubleArea(const Contour& c);
// Triangles covering the region of one outer contour minus its holes (any
// orientation). Each triangle is three points, counter-clockwise (y up).
std::vector<std::array<Pt, 3>> triangulate(const Contour& outer, const std::vector<Contour>& holes);
// Groups a glyph shape (outer contours and holes, as from Font::outline)
// into outer contours, each with the holes that lie inside it.
struct Region {
    Contour outer;
    std::vector<Contour> holes;
};
std::vector<Region> regions(const Shape& shape);

}  // namespace art
