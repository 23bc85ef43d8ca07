// Row-major float matrix kit; see matrix4f.hpp for the conventions.
#include "kinematics/matrix4f.hpp"

#include <cmath>

#include "kinematics/angle_trig.hpp"

namespace tolvane {

void matrixIdentity(Matrix4f& m) {
    for (int i = 0; i < 16; ++i) {
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
}

void matrixCopy(Matrix4f& dst, const Matrix4f& src) {
    for (int i = 0; i < 16; ++i) {
        dst[i] = src[i];
    }
}

void matrixMultiply(Matrix4f& out, const Matrix4f& a, const Matrix4f& b) {
    // Row by row, the four columns side by side so that the compiler forms them in one vector;
    // each element is still the sum from 0 over k = 0, 1, 2, 3 in order.
    for (int r = 0; r < 4; ++r) {
        float row[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 4; ++k) {
            const float ark = a[4 * r + k];
            for (int c = 0; c < 4; ++c) {
                row[c] += ark * b[4 * k + c];
            }
        }
        for (int c = 0; c < 4; ++c) {
            out[4 * r + c] = row[c];
        }
    }
}

void transformPoint(Vec4f& out, const Matrix4f& m, const Vec4f& v) {
    out.x = m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3] * v.w;
    out.y = m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7] * v.w;
    out.z = m[8] * v.x + m[9] * v.y + m[10] * v.z + m[11] * v.w;
    out.w = m[12] * v.x + m[13] * v.y + m[14] * v.z + m[15] * v.w;
}

void rotationZ(Matrix4f& m, float degrees) {
    float c, s;
    cosSinDegrees(degrees, c, s);
    matrixIdentity(m);
    m[0] = c;
    m[1] = -s;
    m[4] = s;
    m[5] = c;
}

void rotationY(Matrix4f& m, float degrees) {
    float c, s;
    cosSinDegrees(degrees, c, s);
    matrixIdentity(m);
    m[0] = c;
    m[2] = s;
    m[8] = -s;
    m[10] = c;
}

void translation(Matrix4f& m, float x, float y, float z) {
    matrixIdentity(m);
    m[3] = x;
    m[7] = y;
    m[11] = z;
}

namespace {

// The inverse of src's 3 x 3 block, row-major into `block`, formed in double by cofactors and
// rounded to float; false (block untouched) when |det| < 1e-10.
bool inverseBlock(const Matrix4f& src, float block[9]) {
    double a[9];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            a[3 * r + c] = src[4 * r + c];
        }
    }
    const double c0 = a[4] * a[8] - a[5] * a[7];
    const double c1 = a[3] * a[8] - a[5] * a[6];
    const double c2 = a[3] * a[7] - a[4] * a[6];
    const double det = a[0] * c0 - a[1] * c1 + a[2] * c2;
    if (std::fabs(det) < 1e-10) {
        return false;
    }
    const double s = 1.0 / det;
    block[0] = static_cast<float>(c0 * s);
    block[3] = static_cast<float>(-c1 * s);
    block[6] = static_cast<float>(c2 * s);
    block[1] = static_cast<float>(-(a[1] * a[8] - a[2] * a[7]) * s);
    block[4] = static_cast<float>((a[0] * a[8] - a[2] * a[6]) * s);
    block[7] = static_cast<float>(-(a[0] * a[7] - a[1] * a[6]) * s);
    block[2] = static_cast<float>((a[1] * a[5] - a[2] * a[4]) * s);
    block[5] = static_cast<float>(-(a[0] * a[5] - a[2] * a[3]) * s);
    block[8] = static_cast<float>((a[0] * a[4] - a[1] * a[3]) * s);
    return true;
}

} // namespace

void invertRotation(const Matrix4f& src, Matrix4f& dst) {
    matrixIdentity(dst);
    float block[9];
    if (inverseBlock(src, block)) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                dst[4 * r + c] = block[3 * r + c];
            }
        }
    }
}

Vec4f directionInFrame(const Matrix4f& frame, const Vec4f& d) {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    inverseBlock(frame, m);
    // transformPoint's sums with the inverse's zero translation times d's w = 0 added last.
    return Vec4f{((m[0] * d.x + m[1] * d.y) + m[2] * d.z) + 0.0f,
                 ((m[3] * d.x + m[4] * d.y) + m[5] * d.z) + 0.0f,
                 ((m[6] * d.x + m[7] * d.y) + m[8] * d.z) + 0.0f, 0.0f};
}

void normalize3(Vec4f& v) {
    const double q = double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z;
    if (q < 1e-15) {
        return;
    }
    const double inv = 1.0 / std::sqrt(q);
    v.x = static_cast<float>(v.x * inv);
    v.y = static_cast<float>(v.y * inv);
    v.z = static_cast<float>(v.z * inv);
}

void rotateAboutAxis(Vec4f& v, const Vec4f& axis, float cosA, float sinA) {
    const double kx = axis.x, ky = axis.y, kz = axis.z;
    const double vx = v.x, vy = v.y, vz = v.z;
    const double cx = ky * vz - kz * vy;
    const double cy = kz * vx - kx * vz;
    const double cz = kx * vy - ky * vx;
    const double kdotv = kx * vx + ky * vy + kz * vz;
    const double oneMinusCos = 1.0 - cosA;
    v.x = static_cast<float>(vx * cosA + cx * sinA + kx * kdotv * oneMinusCos);
    v.y = static_cast<float>(vy * cosA + cy * sinA + ky * kdotv * oneMinusCos);
    v.z = static_cast<float>(vz * cosA + cz * sinA + kz * kdotv * oneMinusCos);
}

} // namespace tolvane
