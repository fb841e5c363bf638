// Matrix4 operations and the two vector helpers of the scene records.
#include "engine/Scene.h"

#include <cmath>

Matrix4::Matrix4() {
    for (int i = 0; i < 16; ++i) m[i] = 0.0f;
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

Matrix4 Matrix4::Translate(float x, float y, float z) {
    m[12] += x;
    m[13] += y;
    m[14] += z;
    return *this;
}

Matrix4 Matrix4::SetRotation(float x, float y, float z) {
    // Each sine and cosine is taken in double precision and kept as float.
    const float sx = static_cast<float>(std::sin(static_cast<double>(x)));
    const float cx = static_cast<float>(std::cos(static_cast<double>(x)));
    const float sy = static_cast<float>(std::sin(static_cast<double>(y)));
    const float cy = static_cast<float>(std::cos(static_cast<double>(y)));
    const float sz = static_cast<float>(std::sin(static_cast<double>(z)));
    const float cz = static_cast<float>(std::cos(static_cast<double>(z)));
    // R = Rz(z) * Ry(y) * Rx(x), column-major.
    m[0] = cy * cz;
    m[1] = cy * sz;
    m[2] = -sy;
    m[4] = sx * sy * cz - cx * sz;
    m[5] = sx * sy * sz + cx * cz;
    m[6] = sx * cy;
    m[8] = cx * sy * cz + sx * sz;
    m[9] = cx * sy * sz - sx * cz;
    m[10] = cx * cy;
    return *this;
}

Vec4 subtract(Vec4 p, Vec4 q) {
    return Vec4(p.x - q.x, p.y - q.y, p.z - q.z, p.w);
}

Vec4 scale(Vec4 p, float k) {
    return Vec4(k * p.x, k * p.y, k * p.z, p.w);
}
