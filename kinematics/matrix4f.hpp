// SPDX-License-Identifier: Apache-2.0
// Single-precision vectors and 4 x 4 homogeneous matrices for the arm kinematics.
//
// Matrix conventions (stated once, used everywhere in the kinematics and overlays):
//   * `Matrix4f` is ROW-MAJOR: row r, column c is element 4r + c.
//   * Matrices act on column vectors, p' = M p, so in a product A B the right factor B acts first.
//   * A translation sits in elements 3, 7 and 11; the bottom row is (0, 0, 0, 1).
//   * OpenGL uses the transposed element order: a matrix read with glGetFloatv becomes a
//     Matrix4f through fromGlOrder, and a Matrix4f goes to glLoadMatrixf through toGlOrder; no
//     other code swaps the two orders.
//   * Elementary rotations take degrees (factor kDegToRad, pi taken as 3.1415926); the Euler
//     routines work in radians.
// Lengths are centimetres. Nothing here allocates, keeps state or reports failure.
#pragma once

namespace tolvane {

constexpr double kDegToRad = 0.017453292222222222; // degrees -> radians (pi = 3.1415926)
constexpr double kRadToDeg = 57.295780490442965;   // radians -> degrees (180 / 3.1415926)

// A 3-vector of floats (x, y, z); positions in cm unless stated otherwise.
struct Vec3f {
    float x = 0, y = 0, z = 0;
};

// A 4-vector of floats; a point has w = 1, and axis vectors turned only by rotations also carry w
// = 1.
struct Vec4f {
    float x = 0, y = 0, z = 0, w = 0;
};

// 16 floats, row-major (element 4r + c), acting on column vectors.
struct Matrix4f {
    float m[16] = {};
    float& operator[](int i) { return m[i]; }
    const float& operator[](int i) const { return m[i]; }
};

// Seven joint angles in degrees, in the order S1, S2, S3, E1, E2, W1, W2.
struct JointAngles {
    float v[7] = {};
    float& operator[](int i) { return v[i]; }
    const float& operator[](int i) const { return v[i]; }
};

// Indices of the joints in a JointAngles record.
enum Joint { S1 = 0, S2 = 1, S3 = 2, E1 = 3, E2 = 4, W1 = 5, W2 = 6 };

// The Matrix4f whose OpenGL element order (element 4c + r) is `gl`, as glGetFloatv gives it.
Matrix4f fromGlOrder(const float gl[16]);
// m's elements in OpenGL's order, as glLoadMatrixf takes them.
void toGlOrder(const Matrix4f& m, float gl[16]);

// p - q in x, y, z, with w = 1.
inline Vec4f difference(const Vec4f& p, const Vec4f& q) {
    return Vec4f{p.x - q.x, p.y - q.y, p.z - q.z, 1.0f};
}

// The dot product of a.xyz and b.xyz.
inline float dot3(const Vec4f& a, const Vec4f& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The cross product a.xyz x b.xyz, with w = 1.
inline Vec4f cross3(const Vec4f& a, const Vec4f& b) {
    return Vec4f{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 1.0f};
}

// v's x, y, z.
inline Vec3f xyzOf(const Vec4f& v) {
    return Vec3f{v.x, v.y, v.z};
}

// a + s d.
inline Vec3f addScaled(const Vec3f& a, const Vec3f& d, float s) {
    return Vec3f{a.x + d.x * s, a.y + d.y * s, a.z + d.z * s};
}

// m = identity.
void matrixIdentity(Matrix4f& m);
// dst = src, all 16 elements.
void matrixCopy(Matrix4f& dst, const Matrix4f& src);
// out = a b (b acts first); out must not alias a or b; each element summed over k = 0..3 in order.
void matrixMultiply(Matrix4f& out, const Matrix4f& a, const Matrix4f& b);
// out = m v for all four rows (w computed too); out must not alias v.
void transformPoint(Vec4f& out, const Matrix4f& m, const Vec4f& v);
// m = rotation about z by `degrees` (right-handed).
void rotationZ(Matrix4f& m, float degrees);
// m = rotation about y by `degrees` (right-handed).
void rotationY(Matrix4f& m, float degrees);
// m = translation by (x, y, z) cm.
void translation(Matrix4f& m, float x, float y, float z);
// dst = identity with its 3 x 3 block the inverse of src's block; identity when |det| < 1e-10.
void invertRotation(const Matrix4f& src, Matrix4f& dst);
// Direction d (x, y, z) in the axes of `frame`: the x, y, z that transformPoint gives for the
// inverse of invertRotation(frame) and (d.x, d.y, d.z, 0), bit for bit; w = 0.
Vec4f directionInFrame(const Matrix4f& frame, const Vec4f& d);
// Scales x, y, z to unit length unless x^2 + y^2 + z^2 < 1e-15; w untouched.
void normalize3(Vec4f& v);
// Turns v.xyz about the unit axis by the angle with the given cosine and sine (Rodrigues); v.w
// kept.
void rotateAboutAxis(Vec4f& v, const Vec4f& axis, float cosA, float sinA);

} // namespace tolvane
