// The plain records the demo describes its scene with: materials, lights,
// the camera and column-major 4x4 matrices, plus two vector helpers.
#pragma once

#include "engine/Vec4.h"

struct Material {
    Vec4 color;       // vertex colour and front ambient-and-diffuse reflectance
    Vec4 ambient;     // kept with the record; the renderer does not apply it
    Vec4 specular;    // front specular reflectance
    float shininess;  // front specular exponent; unset by default construction
    Vec4 emission;    // front emitted colour
};

struct Light {
    Vec4 position;  // w = 1 for a point light, 0 for a directional one
    Vec4 diffuse;
    Vec4 ambient;
    Vec4 specular;
};

struct Camera {
    Vec4 eye;
    Vec4 target;
    Vec4 up;
};

// Sixteen floats in column-major order (element 4*column + row); elements
// 12, 13 and 14 are the translation.
struct Matrix4 {
    float m[16];

    Matrix4();  // identity
    // Adds (x, y, z) to the translation; returns a copy of the matrix.
    Matrix4 Translate(float x, float y, float z);
    // Overwrites the upper-left 3x3 block with Rz(z)*Ry(y)*Rx(x) (radians);
    // the translation and the last row stay; returns a copy of the matrix.
    Matrix4 SetRotation(float x, float y, float z);
};

// (p.x - q.x, p.y - q.y, p.z - q.z, p.w)
Vec4 subtract(Vec4 p, Vec4 q);
// (k*p.x, k*p.y, k*p.z, p.w)
Vec4 scale(Vec4 p, float k);
