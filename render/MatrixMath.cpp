// Matrix products and the projection and view transforms of OpenGL and GLU.
#include "render/MatrixMath.h"

#include <cmath>

Mat4 mat4Identity() {
    return Mat4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
}

// Column-major like OpenGL, element (row, col) at m[4 * col + row], so the product a * b applies b
// first when it transforms a vector.
Mat4 mat4Multiply(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a.m[4 * k + row] * b.m[4 * col + k];
            r.m[4 * col + row] = sum;
        }
    }
    return r;
}

// Each output row is that row of m dotted with v; w is passed through as given, with no divide.
Vec4 mat4Transform(const Mat4& m, Vec4 v) {
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4];
    for (int row = 0; row < 4; ++row) {
        out[row] =
            m.m[row] * in[0] + m.m[4 + row] * in[1] + m.m[8 + row] * in[2] + m.m[12 + row] * in[3];
    }
    return Vec4(out[0], out[1], out[2], out[3]);
}

// As gluPerspective: with this renderer's 30° and 4:3, the cotangent of 15° is about 3.732, so
// m[0] is about 2.799, and with planes 0.1 and 400, m[10] is about -1.0005 and m[14] about -0.2.
Mat4 mat4Perspective(double fovDegrees, double aspect, double zNear, double zFar) {
    const double radians = fovDegrees / 2.0 * M_PI / 180.0;
    const double deltaZ = zFar - zNear;
    const double sine = std::sin(radians);
    Mat4 r = mat4Identity();
    if (deltaZ == 0.0 || sine == 0.0 || aspect == 0.0) return r;  // GLU leaves the matrix
    const double cotangent = std::cos(radians) / sine;
    r.m[0] = static_cast<float>(cotangent / aspect);
    r.m[5] = static_cast<float>(cotangent);
    r.m[10] = static_cast<float>(-(zFar + zNear) / deltaZ);
    r.m[11] = -1.0f;
    r.m[14] = static_cast<float>(-2.0 * zNear * zFar / deltaZ);
    r.m[15] = 0.0f;
    return r;
}

// As glOrtho: for the overlay's 0..640 by 0..480, m[0] = 2 / 640 = 0.003125 and m[12] = -1, which
// maps x 0 to -1 and 640 to 1.
Mat4 mat4Ortho(double left, double right, double bottom, double top, double zNear, double zFar) {
    Mat4 r = mat4Identity();
    r.m[0] = static_cast<float>(2.0 / (right - left));
    r.m[5] = static_cast<float>(2.0 / (top - bottom));
    r.m[10] = static_cast<float>(-2.0 / (zFar - zNear));
    r.m[12] = static_cast<float>(-(right + left) / (right - left));
    r.m[13] = static_cast<float>(-(top + bottom) / (top - bottom));
    r.m[14] = static_cast<float>(-(zFar + zNear) / (zFar - zNear));
    return r;
}

namespace {

// A zero vector is left as it is.
void normalize(float v[3]) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0f) return;
    for (int i = 0; i < 3; ++i) v[i] /= length;
}

void cross(const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

// As gluLookAt: side = forward × up, then up is rebuilt as side × forward so that the three axes
// are orthonormal. An up parallel to the view direction gives a zero side, which stays zero.
Mat4 mat4LookAt(Vec4 eye, Vec4 target, Vec4 up) {
    float forward[3] = {target.x - eye.x, target.y - eye.y, target.z - eye.z};
    float upward[3] = {up.x, up.y, up.z};
    normalize(forward);
    float side[3];
    cross(forward, upward, side);
    normalize(side);
    cross(side, forward, upward);
    // The axes fill the rows of the rotation, with forward negated because the eye looks down -z.
    Mat4 view = mat4Identity();
    for (int i = 0; i < 3; ++i) {
        view.m[4 * i + 0] = side[i];
        view.m[4 * i + 1] = upward[i];
        view.m[4 * i + 2] = -forward[i];
    }
    Mat4 move = mat4Identity();
    move.m[12] = -eye.x;
    move.m[13] = -eye.y;
    move.m[14] = -eye.z;
    // The eye's translation is applied first, then the rotation.
    return mat4Multiply(view, move);
}

void mat4NormalMatrix(const Mat4& m, float out[9]) {
    // Upper-left block a (row, column), then the inverse's transpose, which
    // is the cofactor matrix over the determinant.
    auto a = [&](int row, int col) { return m.m[4 * col + row]; };
    float cof[3][3];
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Taking the rows and columns cyclically gives each cofactor its sign with no separate
            // (-1)^(row+col) factor.
            const int r0 = (row + 1) % 3, r1 = (row + 2) % 3;
            const int c0 = (col + 1) % 3, c1 = (col + 2) % 3;
            cof[row][col] = a(r0, c0) * a(r1, c1) - a(r0, c1) * a(r1, c0);
        }
    }
    // Expands along row 0. A singular block (det 0) gives an all-zero matrix, and a uniform scale
    // of 2 gives 0.5 on the diagonal.
    const float det = a(0, 0) * cof[0][0] + a(0, 1) * cof[0][1] + a(0, 2) * cof[0][2];
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) {
            out[3 * col + row] = det != 0.0f ? cof[row][col] / det : 0.0f;
        }
    }
}
