// SPDX-License-Identifier: Apache-2.0
// Double-precision vectors, matrices and boxes for the haptic workspace fit.
//
// Matrix conventions of this file (different from the row-major Matrix4f of the kinematics):
//   * `Matrix4d` is in OpenGL ELEMENT ORDER: row r, column c is element 4c + r.
//   * Points and vectors are columns, transformed as M v; a translation sits in elements 12,
//   13, 14.
//   * matrix4dMultiply(first, second) is the transform that applies `first`, then `second`.
// Nothing here allocates. This is the one double-precision kit: the studio's camera and picking
// use its vectors too.
#pragma once

#include <cmath>

namespace tolvane {

// Three doubles; device and proxy positions use this type (haptic coordinates).
struct Vec3d {
    double x = 0, y = 0, z = 0;
};

// Four doubles (x, y, z, w).
struct Vec4d {
    double x = 0, y = 0, z = 0, w = 0;
};

// 16 doubles in OpenGL element order (element 4c + r), copied whole.
struct Matrix4d {
    double m[16] = {};
    double& operator[](int i) { return m[i]; }
    const double& operator[](int i) const { return m[i]; }
};

// An axis-aligned box; empty until a point is added.
struct BoundingBox3d {
    bool empty = true;
    Vec3d low;
    Vec3d high;
};

// A matrix together with the success flag of the inversion that produced it.
struct Matrix4dInverse {
    Matrix4d matrix;
    bool ok = false;
};

// a - b.
inline Vec3d vec3dSub(const Vec3d& a, const Vec3d& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// a + s b.
inline Vec3d vec3dAddScaled(const Vec3d& a, const Vec3d& b, double s) {
    return {a.x + s * b.x, a.y + s * b.y, a.z + s * b.z};
}

// The dot product of a and b.
inline double vec3dDot(const Vec3d& a, const Vec3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The cross product a x b.
inline Vec3d vec3dCross(const Vec3d& a, const Vec3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// v scaled to unit length; v itself when it has no length.
inline Vec3d vec3dUnit(const Vec3d& v) {
    const double n = std::sqrt(vec3dDot(v, v));
    return n > 0 ? Vec3d{v.x / n, v.y / n, v.z / n} : v;
}

// m = identity.
void matrix4dIdentity(Matrix4d& m);
// The transform that applies `first`, then `second` (element 4i + j = sum_k first[4i+k]
// second[4k+j]).
Matrix4d matrix4dMultiply(const Matrix4d& first, const Matrix4d& second);
// Component i = sum_k m[4k + i] v_k.
Vec4d matrix4dTransform(const Matrix4d& m, const Vec4d& v);
// m (p, 1), then x, y, z divided by w (w not tested).
Vec3d matrix4dTransformPoint(const Matrix4d& m, const Vec3d& p);
// Identity with v in elements 12, 13, 14.
Matrix4d matrix4dTranslation(const Vec3d& v);
// Identity with v in elements 0, 5, 10.
Matrix4d matrix4dScale(const Vec3d& v);
// LU inverse with partial pivoting; false (result partly written) when a pivot is exactly zero.
bool matrix4dInvert(const Matrix4d& source, Matrix4d& result);
// The inverse of m, starting from the identity, with the inversion's success flag.
Matrix4dInverse matrix4dInverse(const Matrix4d& m);
// In place: each component of a becomes the smaller of a's and b's.
void vec3dMin(Vec3d& a, const Vec3d& b);
// In place: each component of a becomes the greater of a's and b's.
void vec3dMax(Vec3d& a, const Vec3d& b);
// v unchanged when s is exactly 0; otherwise each component multiplied by 1 / s.
void vec3dDivide(Vec3d& v, double s);
// Grows the box to include p.
void boundingBoxExtend(BoundingBox3d& box, const Vec3d& p);

} // namespace tolvane
