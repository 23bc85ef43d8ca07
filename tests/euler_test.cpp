// SPDX-License-Identifier: Apache-2.0
// Euler angle conversion for the two order codes in use: 21 (X-Y-Z) and 23 (Z-Y-Z), both about
// rotating axes.
#include "kinematics/euler.hpp"

#include <cmath>
#include <random>

#include <gtest/gtest.h>

namespace tolvane {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Elementary rotations in radians, built independently of the code under test (row-major).
Matrix4f axisRotation(int axis, double t) {
    Matrix4f m;
    matrixIdentity(m);
    const float c = static_cast<float>(std::cos(t)), s = static_cast<float>(std::sin(t));
    const int a = (axis + 1) % 3, b = (axis + 2) % 3; // (a, b) turn like (x, y) about z
    m[4 * a + a] = c;
    m[4 * a + b] = -s;
    m[4 * b + a] = s;
    m[4 * b + b] = c;
    return m;
}

Matrix4f product(const Matrix4f& a, const Matrix4f& b, const Matrix4f& c) {
    Matrix4f ab, abc;
    matrixMultiply(ab, a, b);
    matrixMultiply(abc, ab, c);
    return abc;
}

// The matrix each code describes: Rx(x) Ry(y) Rz(z) for 21, Rz(x) Ry(y) Rz(z) for 23.
Matrix4f expectedMatrix(int code, double x, double y, double z) {
    return product(axisRotation(code == kEulerXYZr ? 0 : 2, x), axisRotation(1, y),
                   axisRotation(2, z));
}

void expectBlockNear(const Matrix4f& a, const Matrix4f& b, float tol = 1e-5f) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(a[4 * r + c], b[4 * r + c], tol) << "row " << r << " col " << c;
        }
    }
}

EulerAngles angles(double x, double y, double z, int code) {
    EulerAngles e;
    e.x = static_cast<float>(x);
    e.y = static_cast<float>(y);
    e.z = static_cast<float>(z);
    e.w = static_cast<float>(code);
    return e;
}

struct RoundTrip {
    int code;
    double in[3];
    double out[3]; // the angles the matrix decomposes back into
};

TEST(EulerTest, AnglesBuildTheNamedProductAndComeBack) {
    const RoundTrip cases[] = {
        {kEulerXYZr, {0.3, -0.7, 1.1}, {0.3, -0.7, 1.1}},
        {kEulerXYZr, {-2.5, 1.2, 3.0}, {-2.5, 1.2, 3.0}},
        {kEulerZYZr, {0.3, -0.7, 1.1}, {0.3, -0.7, 1.1}},
        // The middle Z-Y-Z angle comes back in [-pi, 0]: the other branch of the same matrix.
        {kEulerZYZr, {0.3, 0.7, 1.1}, {0.3 - kPi, -0.7, 1.1 - kPi}},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " angles " << c.in[0] << ", "
                                        << c.in[1] << ", " << c.in[2]);
        Matrix4f m;
        for (int i = 0; i < 16; ++i) {
            m[i] = 9.0f; // every element is written
        }
        eulerToMatrix(angles(c.in[0], c.in[1], c.in[2], c.code), m);
        expectBlockNear(m, expectedMatrix(c.code, c.in[0], c.in[1], c.in[2]));
        for (int i : {3, 7, 11, 12, 13, 14}) {
            EXPECT_EQ(m[i], 0.0f);
        }
        EXPECT_EQ(m[15], 1.0f);

        const EulerAngles back = eulerFromMatrix(m, c.code);
        EXPECT_NEAR(back.x, c.out[0], 1e-5);
        EXPECT_NEAR(back.y, c.out[1], 1e-5);
        EXPECT_NEAR(back.z, c.out[2], 1e-5);
        EXPECT_EQ(back.w, static_cast<float>(c.code));

        Matrix4f rebuilt;
        eulerToMatrix(back, rebuilt);
        expectBlockNear(rebuilt, m);
    }
}

TEST(EulerTest, GimbalBranchSetsTheFreeAngleToZero) {
    Matrix4f id;
    matrixIdentity(id);
    for (int code : {kEulerXYZr, kEulerZYZr}) {
        const EulerAngles e = eulerFromMatrix(id, code);
        EXPECT_NEAR(e.x, 0.0f, 1e-7f);
        EXPECT_NEAR(e.y, 0.0f, 1e-7f);
        EXPECT_NEAR(e.z, 0.0f, 1e-7f);
        EXPECT_EQ(e.w, static_cast<float>(code));
    }

    // Z-Y-Z of a pure turn about z: the two z angles are one; the whole turn lands in the last.
    const Matrix4f turn = axisRotation(2, 0.5);
    const EulerAngles zyz = eulerFromMatrix(turn, kEulerZYZr);
    EXPECT_EQ(zyz.x, 0.0f);
    EXPECT_NEAR(zyz.y, 0.0f, 1e-6f);
    EXPECT_NEAR(zyz.z, 0.5f, 1e-6f);

    // X-Y-Z with the middle turn at 90 degrees: x and z turn about one axis; x is set to 0.
    const Matrix4f locked =
        product(axisRotation(0, 0.4), axisRotation(1, kPi / 2), axisRotation(2, 0.1));
    const EulerAngles xyz = eulerFromMatrix(locked, kEulerXYZr);
    EXPECT_EQ(xyz.x, 0.0f);
    EXPECT_NEAR(xyz.y, kPi / 2, 1e-3);
    Matrix4f rebuilt;
    eulerToMatrix(xyz, rebuilt);
    expectBlockNear(rebuilt, locked, 1e-3f);

    // An all-zero block decomposes to zeros and rebuilds as the identity.
    const EulerAngles none = eulerFromMatrix(Matrix4f{}, kEulerZYZr);
    eulerToMatrix(none, rebuilt);
    expectBlockNear(rebuilt, id);
}

TEST(EulerTest, RandomRotationsRebuildExactlyUnderBothCodes) {
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> angle(-kPi, kPi);
    for (int n = 0; n < 300; ++n) {
        const Matrix4f m = product(axisRotation(2, angle(rng)), axisRotation(1, angle(rng)),
                                   axisRotation(0, angle(rng)));
        for (int code : {kEulerXYZr, kEulerZYZr}) {
            SCOPED_TRACE(testing::Message() << "sample " << n << " code " << code);
            const EulerAngles e = eulerFromMatrix(m, code);
            Matrix4f rebuilt;
            eulerToMatrix(e, rebuilt);
            expectBlockNear(rebuilt, m, 1e-4f);
            if (code == kEulerXYZr) {
                EXPECT_LE(std::fabs(e.y), kPi / 2 + 1e-6);
            } else {
                EXPECT_LE(e.y, 1e-6);
                EXPECT_GE(e.y, -kPi - 1e-6);
            }
        }
    }
}

} // namespace
} // namespace tolvane
