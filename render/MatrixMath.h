// Column-major 4 x 4 float matrices and the transforms OpenGL 1.1 and GLU
// build (perspective, orthographic, look-at), for renderers that keep their
// matrix stacks themselves. Any thread; no GL.
#pragma once

#include "engine/Vec4.h"

struct Mat4 {
    float m[16];  // element 4 * column + row
};

Mat4 mat4Identity();
// a * b: b applied first, as glMultMatrix multiplies onto the current matrix.
Mat4 mat4Multiply(const Mat4& a, const Mat4& b);
// m * (x, y, z, w).
Vec4 mat4Transform(const Mat4& m, Vec4 v);
// What gluPerspective multiplies with (computed in double, as GLU does).
Mat4 mat4Perspective(double fovDegrees, double aspect, double zNear, double zFar);
// What glOrtho multiplies with.
Mat4 mat4Ortho(double left, double right, double bottom, double top, double zNear, double zFar);
// What gluLookAt multiplies with: the view rotation, then the eye moved to
// the origin.
Mat4 mat4LookAt(Vec4 eye, Vec4 target, Vec4 up);
// The normal matrix of `m`: the inverse transpose of its upper-left 3 x 3
// block, column-major into `out`; a singular block gives zeros.
void mat4NormalMatrix(const Mat4& m, float out[9]);
