// SPDX-License-Identifier: Apache-2.0
// The float matrix kit: elementary transforms, products, point transforms, rotation inversion,
// normalisation and Rodrigues rotation.
#include "kinematics/matrix4f.hpp"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace tolvane {
namespace {

// An absolute tolerance. Near 1 the spacing of floats is about 1.2e-7, so 1e-5 leaves room for
// accumulated rounding in sines and products, yet still catches a wrong sign or a swapped element.
constexpr float kTol = 1e-5f;

Matrix4f rz(float deg) {
    Matrix4f m;
    rotationZ(m, deg);
    return m;
}
Matrix4f ry(float deg) {
    Matrix4f m;
    rotationY(m, deg);
    return m;
}
Matrix4f tr(float x, float y, float z) {
    Matrix4f m;
    translation(m, x, y, z);
    return m;
}
// The right-hand factor acts first on a point: mul(tr(0, 0, 31.5f), ry(40)) turns the point and
// then lifts it. Returning by value lets products be nested in one expression.
Matrix4f mul(const Matrix4f& a, const Matrix4f& b) {
    Matrix4f out;
    matrixMultiply(out, a, b);
    return out;
}

void expectVec(const Vec4f& v, float x, float y, float z, float w, float tol = kTol) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
    EXPECT_NEAR(v.w, w, tol);
}

void expectMatrixNear(const Matrix4f& a, const Matrix4f& b, float tol = kTol) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(a[i], b[i], tol) << "element " << i;
    }
}

// The matrix is held as a function, so it is built inside the loop, under the trace that carries
// the case's name.
struct TransformCase {
    std::string name;
    std::function<Matrix4f()> matrix;
    Vec4f in;
    Vec4f expected;
};

TEST(Matrix4fTest, TransformsPointsAsDocumented) {
    // Expected values for the mixed products are worked out in double, independently of the float
    // kit. Ry(40) takes (1, 0, 0) to (0.766, 0, -0.643), and the lift of 31.5 then gives z =
    // 30.857. In the opposite order the origin is lifted first and turned afterwards, landing at
    // (20.248, 0, 24.130).
    const double s40 = std::sin(40 * kDegToRad), c40 = std::cos(40 * kDegToRad);
    const float rt = static_cast<float>(std::sqrt(0.5));
    const TransformCase cases[] = {
        {"Rz(90) turns x to y", [] { return rz(90); }, {1, 0, 0, 1}, {0, 1, 0, 1}},
        {"Rz(-90) turns x to -y", [] { return rz(-90); }, {1, 0, 0, 1}, {0, -1, 0, 1}},
        {"Rz leaves z alone", [] { return rz(33); }, {0, 0, 2, 1}, {0, 0, 2, 1}},
        {"Ry(90) turns z to x", [] { return ry(90); }, {0, 0, 1, 1}, {1, 0, 0, 1}},
        {"Ry(90) turns x to -z", [] { return ry(90); }, {1, 0, 0, 1}, {0, 0, -1, 1}},
        {"Rz(45) halfway", [] { return rz(45); }, {1, 0, 0, 1}, {rt, rt, 0, 1}},
        {"translation moves a point", [] { return tr(1, -2, 3); }, {1, 1, 1, 1}, {2, -1, 4, 1}},
        {"translation ignores a direction",
         [] { return tr(1, -2, 3); },
         {1, 1, 1, 0},
         {1, 1, 1, 0}},
        {"T(0,0,31.5) Ry(40): rotation first",
         [] { return mul(tr(0, 0, 31.5f), ry(40)); },
         {1, 0, 0, 1},
         {float(c40), 0, float(31.5 - s40), 1}},
        {"Ry(40) T(0,0,31.5): translation turned",
         [] { return mul(ry(40), tr(0, 0, 31.5f)); },
         {0, 0, 0, 1},
         {float(31.5 * s40), 0, float(31.5 * c40), 1}},
        {"Rz(90) Ry(90): Ry acts first",
         [] { return mul(rz(90), ry(90)); },
         {0, 0, 1, 1},
         {0, 1, 0, 1}},
        {"Ry(90) Rz(90): Rz acts first",
         [] { return mul(ry(90), rz(90)); },
         {1, 0, 0, 1},
         {0, 1, 0, 1}},
    };
    for (const TransformCase& c : cases) {
        SCOPED_TRACE(c.name);
        Vec4f out;
        // The check below uses 1e-4 instead of kTol because coordinates reach about 31, where
        // neighbouring floats already lie some 2e-6 apart.
        transformPoint(out, c.matrix(), c.in);
        expectVec(out, c.expected.x, c.expected.y, c.expected.z, c.expected.w, 1e-4f);
    }
}

TEST(Matrix4fTest, ElementaryMatricesAndProductLayout) {
    // Row-major: the sine of Rz sits right of the diagonal in row 0 with a minus sign.
    const Matrix4f z = rz(30);
    EXPECT_NEAR(z[1], -0.5f, kTol);
    EXPECT_NEAR(z[4], 0.5f, kTol);
    const Matrix4f y = ry(30);
    // Ry carries its signs the other way round from Rz: plus above the diagonal, minus below. That
    // is what takes z to x and x to -z in the table above.
    EXPECT_NEAR(y[2], 0.5f, kTol);
    EXPECT_NEAR(y[8], -0.5f, kTol);

    // The translation of T Ry stays at 3, 7, 11 and the rotation block is Ry's own.
    const Matrix4f p = mul(tr(0, 0, 31.5f), ry(40));
    const Matrix4f r = ry(40);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            EXPECT_NEAR(p[4 * row + col], r[4 * row + col], kTol);
        }
    }
    EXPECT_FLOAT_EQ(p[3], 0.0f);
    EXPECT_FLOAT_EQ(p[7], 0.0f);
    EXPECT_FLOAT_EQ(p[11], 31.5f);
    EXPECT_FLOAT_EQ(p[15], 1.0f);

    // Rotations about one axis add; a general product follows the row-by-column rule.
    expectMatrixNear(mul(rz(30), rz(60)), rz(90));
    // Both factors hold small integers, so the float sums are exact. The pattern is not symmetric,
    // which exposes swapped factors: element 0 of a*b is -2 + 2 - 3 + 8 = 5, while b*a would give
    // -2 + 0 + 18 - 13 = 3.
    Matrix4f a, b;
    for (int i = 0; i < 16; ++i) {
        a[i] = static_cast<float>(i + 1);
        b[i] = static_cast<float>((i * 7) % 5 - 2);
    }
    const Matrix4f ab = mul(a, b);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += a[4 * row + k] * b[4 * k + col];
            }
            EXPECT_FLOAT_EQ(ab[4 * row + col], sum);
        }
    }
    Matrix4f copy;
    matrixCopy(copy, ab);
    for (int i = 0; i < 16; ++i) {
        // Exact comparison, since a copy involves no arithmetic that could round.
        EXPECT_EQ(copy[i], ab[i]);
    }
}

TEST(Matrix4fTest, InvertRotationGivesTransposeOfRotationAndIdentityWhenSingular) {
    Matrix4f frame = mul(mul(rz(30), ry(50)), rz(-70));
    frame[3] = 5;
    frame[7] = -6;
    frame[11] = 7; // the translation takes no part
    Matrix4f inv;
    invertRotation(frame, inv);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Row and column change places between the two sides, because the inverse of a pure
            // rotation is its transpose.
            EXPECT_NEAR(inv[4 * row + col], frame[4 * col + row], kTol);
        }
    }
    EXPECT_EQ(inv[3], 0.0f);
    EXPECT_EQ(inv[7], 0.0f);
    EXPECT_EQ(inv[11], 0.0f);
    EXPECT_EQ(inv[15], 1.0f);

    // A general invertible block: inverse times block is the identity.
    Matrix4f shear;
    matrixIdentity(shear);
    shear[0] = 2;
    shear[1] = 1;
    shear[6] = -3;
    shear[10] = 0.5f;
    invertRotation(shear, inv);
    Matrix4f id;
    matrixIdentity(id);
    expectMatrixNear(mul(inv, shear), id);

    // Determinant below 1e-10 in magnitude: all zeros, and a block scaled down to det 1e-12.
    Matrix4f zero;
    Matrix4f tiny;
    matrixIdentity(tiny);
    tiny[0] = tiny[5] = tiny[10] = 1e-4f;
    for (const Matrix4f& singular : {zero, tiny}) {
        Matrix4f out;
        out[0] = 42; // overwritten whole
        invertRotation(singular, out);
        for (int i = 0; i < 16; ++i) {
            // The singular branch is compared exactly, translation and bottom row included, so
            // nothing of the 42 may survive.
            EXPECT_EQ(out[i], id[i]) << "element " << i;
        }
    }
}

// directionInFrame promises the bits of the two-step form, invertRotation then transformPoint
// with w = 0: for rotations, a general block, a singular block (identity inverse) and
// directions whose sums end in signed zeros.
TEST(Matrix4fTest, DirectionInFrameMatchesTheInverseTimesTheDirectionBitForBit) {
    Matrix4f shear;
    matrixIdentity(shear);
    shear[0] = 2;
    shear[1] = 1;
    shear[6] = -3;
    const Matrix4f frames[] = {mul(mul(rz(30), ry(50)), rz(-70)), mul(rz(180), ry(-90)), rz(0),
                               shear, Matrix4f{}};
    // The magnitudes differ widely on purpose: with 1e-30, -7e5 and 3.5 in one sum, a different
    // order of additions can round differently and change the bits.
    const Vec4f directions[] = {
        {1, 2, 3, 1}, {-0.0f, -0.0f, -0.0f, 1}, {0, -4, 0, 0}, {1e-30f, -7e5f, 3.5f, 1}};
    for (const Matrix4f& frame : frames) {
        Matrix4f inverse;
        invertRotation(frame, inverse);
        for (const Vec4f& d : directions) {
            Vec4f expected;
            transformPoint(expected, inverse, Vec4f{d.x, d.y, d.z, 0.0f});
            const Vec4f got = directionInFrame(frame, d);
            // Bytes are compared because == treats 0.0f and -0.0f as equal. The length of three
            // floats leaves w out of the comparison.
            EXPECT_EQ(std::memcmp(&got, &expected, 3 * sizeof(float)), 0)
                << got.x << " " << got.y << " " << got.z << " vs " << expected.x << " "
                << expected.y << " " << expected.z;
        }
    }
}

TEST(Matrix4fTest, Normalize3ScalesOnlyVectorsOfUsableLength) {
    struct Case {
        Vec4f in;
        Vec4f expected;
    };
    // A length of 0 or 1e-8 leaves the vector as it is, while 2e-3 is already scaled to 1. {3, 0,
    // 4} has length 5 and becomes {0.6, 0, 0.8}, with w = 7 passed through. The square of 1e30
    // exceeds the float range, so a length summed in plain float would become infinite and spoil
    // the last case.
    const Case cases[] = {
        {{0, 0, 0, 1}, {0, 0, 0, 1}},
        {{1e-8f, 0, 0, 1}, {1e-8f, 0, 0, 1}},
        {{3, 0, 4, 7}, {0.6f, 0, 0.8f, 7}},
        {{0, -2e-3f, 0, 0}, {0, -1, 0, 0}},
        {{1e30f, 1e30f, 0, 1}, {0.70710678f, 0.70710678f, 0, 1}},
    };
    for (const Case& c : cases) {
        Vec4f v = c.in;
        normalize3(v);
        expectVec(v, c.expected.x, c.expected.y, c.expected.z, c.expected.w);
    }
}

TEST(Matrix4fTest, RotateAboutAxisFollowsRightHandRule) {
    Vec4f v{1, 0, 0, 1};
    // The angle is passed as its cosine and then its sine, so 0 and 1 mean 90 degrees. The vector
    // is changed in place.
    rotateAboutAxis(v, Vec4f{0, 0, 1, 1}, 0.0f, 1.0f);
    expectVec(v, 0, 1, 0, 1);

    Vec4f same{0.3f, -2, 5, 9};
    rotateAboutAxis(same, Vec4f{0.6f, 0, 0.8f, 1}, 1.0f, 0.0f);
    expectVec(same, 0.3f, -2, 5, 9);

    // About z by 30 degrees equals Rz(30); a vector along the axis stays put.
    const float c = static_cast<float>(std::cos(30 * kDegToRad));
    const float s = static_cast<float>(std::sin(30 * kDegToRad));
    Vec4f p{2, -1, 4, 1}, expected;
    // The reference has to be computed first, because rotateAboutAxis overwrites p.
    transformPoint(expected, rz(30), p);
    rotateAboutAxis(p, Vec4f{0, 0, 1, 1}, c, s);
    expectVec(p, expected.x, expected.y, expected.z, 1);
    // This is twice the unit axis (0.6, 0, 0.8), so it has no part perpendicular to the axis that
    // could turn.
    Vec4f along{1.2f, 0, 1.6f, 0};
    rotateAboutAxis(along, Vec4f{0.6f, 0, 0.8f, 1}, c, s);
    expectVec(along, 1.2f, 0, 1.6f, 0);

    // Half a turn about x flips y and z.
    Vec4f h{1, 2, 3, 1};
    rotateAboutAxis(h, Vec4f{1, 0, 0, 1}, -1.0f, 0.0f);
    expectVec(h, 1, -2, -3, 1);
}

} // namespace
} // namespace tolvane
