// Vec4 and MeshVert: the engine's shared value types. Vec4 is a point,
// direction, RGBA colour, rectangle (x, y, width, height) or sprite grid.
#pragma once

#include <cstddef>

struct Vec4 {
    float x, y, z, w;

    Vec4() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    Vec4(float x_, float y_, float z_) : x(x_), y(y_), z(z_), w(1.0f) {}
    Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

// One vertex of a triangle list. The layout is an interface: the renderer
// hands arrays of these to OpenGL as interleaved arrays with a 40-byte
// stride, and the BMESH loader fills them record by record.
struct MeshVert {
    Vec4 position;
    Vec4 normal;
    float u;  // left unset by default construction
    float v;
};

static_assert(sizeof(Vec4) == 16, "Vec4 is four packed floats");
static_assert(sizeof(MeshVert) == 40, "MeshVert is 40 bytes");
static_assert(offsetof(MeshVert, position) == 0);
static_assert(offsetof(MeshVert, normal) == 16);
static_assert(offsetof(MeshVert, u) == 32);
static_assert(offsetof(MeshVert, v) == 36);
