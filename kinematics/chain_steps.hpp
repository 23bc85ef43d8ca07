// SPDX-License-Identifier: Apache-2.0
// The steps of the chain and the vector routines that the solver's passes run, inline so that a
// pass keeps its values in registers; forward_kinematics.cpp and matrix4f.cpp build on the same
// steps. Only the kinematics library includes this header (and the benchmark that times these
// steps, with the same options): it is compiled without the vectoriser that would merge these
// float steps with their double neighbours and skip a rounding to float.
// Frames are row-major in the arm's base frame, lengths in cm (an ArmModel's L0..L3).
#pragma once

#include <cmath>
#include <cstring>

#include "kinematics/matrix4f.hpp"

namespace tolvane::chain {

// The inverse of src's 3 x 3 block, row-major into `block`, formed in double by cofactors and
// rounded to float; false (block untouched) when |det| < 1e-10.
inline bool inverseBlock(const Matrix4f& src, float block[9]) {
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

// directionInFrame (matrix4f.hpp).
inline Vec4f directionIn(const Matrix4f& frame, const Vec4f& d) {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    inverseBlock(frame, m);
    // transformPoint's sums with the inverse's zero translation times d's w = 0 added last.
    return Vec4f{((m[0] * d.x + m[1] * d.y) + m[2] * d.z) + 0.0f,
                 ((m[3] * d.x + m[4] * d.y) + m[5] * d.z) + 0.0f,
                 ((m[6] * d.x + m[7] * d.y) + m[8] * d.z) + 0.0f, 0.0f};
}

// normalize3 (matrix4f.hpp).
inline void normalize(Vec4f& v) {
    const double q = double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z;
    if (q < 1e-15) {
        return;
    }
    const double inv = 1.0 / std::sqrt(q);
    v.x = static_cast<float>(v.x * inv);
    v.y = static_cast<float>(v.y * inv);
    v.z = static_cast<float>(v.z * inv);
}

// rotateAboutAxis (matrix4f.hpp).
inline void rotateAbout(Vec4f& v, const Vec4f& axis, float cosA, float sinA) {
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

// A segment is a product of elementary rotations and a translation whose fixed zeros and ones are
// known. Chain products are formed here with exactly the sums matrixMultiply forms: the same
// products in the same order, starting from +0, leaving out only the products with a fixed zero.
// A left-out product is a signed zero (every factor is finite), and adding a zero to a sum that
// starts from +0 never changes it, since such a sum is never -0; so every element keeps its value
// bit for bit (the signs of zeros included) at a small part of the cost of full 4 x 4 products.
// A row of four floats is one vector, so a row of a product is formed in a few vector steps.
using Row = float __attribute__((vector_size(16)));

// The top three rows of a segment; its bottom row is (0, 0, 0, 1).
struct Segment {
    Row r0, r1, r2;
};

// The segment Rz(twist) * (T(0, 0, length) * Ry(bend)) from the cosines and sines of its angles.
// The hand segment Rz(W2) * T(0, 0, L3) is the same form with no bend (cos 1, sin +0).
inline Segment segment(float ct, float st, float length, float cb, float sb) {
    // T(0, 0, length) * Ry(bend) has rows (cb, 0, +0 + sb, 0), (0, 1, 0, 0),
    // (+0 - sb, 0, cb, +0 + length) and (0, 0, 0, 1).
    const float sbr = 0.0f + sb;
    const float lr = 0.0f + length;
    return Segment{Row{0.0f + ct * cb, 0.0f - st, 0.0f + ct * sbr, 0.0f},
                   Row{0.0f + st * cb, 0.0f + ct, 0.0f + st * sbr, 0.0f},
                   Row{0.0f + (0.0f - sb), 0.0f, 0.0f + cb, 0.0f + lr}};
}

// Stores the three rows and the bottom row (0, 0, 0, 1) into m.
inline void storeRows(Matrix4f& m, Row r0, Row r1, Row r2) {
    const Row bottom = {0.0f, 0.0f, 0.0f, 1.0f};
    std::memcpy(&m[0], &r0, sizeof r0);
    std::memcpy(&m[4], &r1, sizeof r1);
    std::memcpy(&m[8], &r2, sizeof r2);
    std::memcpy(&m[12], &bottom, sizeof bottom);
}

// The upper arm after S1 and S2: its frame, its origin (the shoulder) and the elbow.
struct UpperArm {
    Matrix4f frame;
    Vec4f shoulder, elbow; // cm
};

// The upper arm of the pose with the given cosines and sines of S1 and S2, bit for bit as the
// whole chain gives it.
inline UpperArm upperArmOf(float cS1, float sS1, float cS2, float sS2, const float len[4]) {
    const Segment a1 = segment(cS1, sS1, len[0], cS2, sS2);
    UpperArm u;
    storeRows(u.frame, a1.r0, a1.r1, a1.r2);
    // The elbow is column 3 of ccdLowerArmFrame = a1 a2 as the chain product forms it: a2's
    // column 3 is (0, 0, +0 + L1, 1), so only the last two products of each sum are not fixed
    // zeros.
    const float reach = 0.0f + (0.0f + len[1]);
    u.shoulder = Vec4f{a1.r0[3], a1.r1[3], a1.r2[3], 1.0f};
    u.elbow = Vec4f{(0.0f + a1.r0[2] * reach) + a1.r0[3], (0.0f + a1.r1[2] * reach) + a1.r1[3],
                    (0.0f + a1.r2[2] * reach) + a1.r2[3], 1.0f};
    return u;
}

// The wrist centre from the upper arm's frame u, the elbow and the cosines and sines of S3 and E1,
// bit for bit as the whole chain gives it.
inline Vec4f wristCentreOf(const Matrix4f& u, const Vec4f& elbow, float cS3, float sS3, float cE1,
                           float sE1, const float len[4]) {
    // Column 2 of ccdLowerArmFrame, the lower arm's axis, from a2's column 2
    // (+0 + cos S3 sin' E1, +0 + sin S3 sin' E1, +0 + cos E1, 0) with sin' E1 = +0 + sin E1; the
    // wrist centre is the elbow plus L2 along it, as the product with A3 forms it.
    const float sinBend = 0.0f + sE1;
    const float a0 = 0.0f + cS3 * sinBend, a1 = 0.0f + sS3 * sinBend;
    const float a2 = 0.0f + cE1;
    const float reach = 0.0f + (0.0f + len[2]);
    float axis[3];
    for (int r = 0; r < 3; ++r) {
        axis[r] = ((0.0f + u[4 * r] * a0) + u[4 * r + 1] * a1) + u[4 * r + 2] * a2;
    }
    return Vec4f{(0.0f + axis[0] * reach) + elbow.x, (0.0f + axis[1] * reach) + elbow.y,
                 (0.0f + axis[2] * reach) + elbow.z, 1.0f};
}

} // namespace tolvane::chain
