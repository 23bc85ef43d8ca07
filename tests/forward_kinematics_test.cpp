// SPDX-License-Identifier: Apache-2.0
// Forward kinematics of the PA10 chain and the Euler round-trip check of the hand goals.
#include "kinematics/forward_kinematics.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/scene_state.hpp"
#include "kinematics/euler.hpp"

namespace tolvane {
namespace {

// Runs the arm's forward kinematics on set poses and compares the results with known points. Each
// test writes joint angles into the global kinematics record and calls computeForwardKinematics,
// then reads the four points from that record and the matching frames from the global scene
// record. Because both records are shared by the whole program, the fixture resets them before and
// after each test. Two tests watch what checkEulerRoundTrip prints about the hand goals, and the
// last holds computeUpToWristCentre to the full chain, bit for bit.
class ForwardKinematicsTest : public testing::Test {
  protected:
    void SetUp() override {
        resetSceneState();
        resetKinematicsState();
    }
    void TearDown() override {
        resetSceneState();
        resetKinematicsState();
    }

    // Fills from joint 0 upward and leaves the joints after a shorter list as they were; the list
    // must not exceed the seven joints, since the index is not checked.
    static void pose(std::initializer_list<float> angles) {
        int j = 0;
        for (float a : angles) {
            kinematics.ccdAngles[j++] = a;
        }
    }

    // The flush pushes text still buffered in stdio into the capture before it is read, so an
    // empty result means that nothing was printed.
    static std::string roundTripOutput() {
        testing::internal::CaptureStdout();
        checkEulerRoundTrip();
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

// The default tolerance matches expected values rounded to two decimals, such as 31.82; w is
// compared exactly because a point must keep a homogeneous coordinate of 1.
void expectPoint(const Vec4f& p, float x, float y, float z, float tol = 0.01f) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
    EXPECT_EQ(p.w, 1.0f);
}

// Angles are in degrees in joint order S1, S2, S3, E1, E2, W1, W2, and trailing joints left out of
// an initializer are zero.
struct PoseCase {
    const char* name;
    JointAngles angles;
    float upper[3], lower[3], wrist[3], hand[3];
};

TEST_F(ForwardKinematicsTest, PosesPlaceTheFourPoints) {
    // The upright heights give the link lengths: 31.5 to the shoulder, then 45, 50 and 8. With S2
    // = E1 = 45 the elbow lies 45 * sin 45 = 31.82 out and 31.5 + 31.82 = 63.32 up; the two bends
    // add to 90, so the rest runs level to 81.82 and 89.82.
    const PoseCase cases[] = {
        {"all zero", {}, {0, 0, 31.5f}, {0, 0, 76.5f}, {0, 0, 126.5f}, {0, 0, 134.5f}},
        {"S2 = 90", {{0, 90}}, {0, 0, 31.5f}, {45, 0, 31.5f}, {95, 0, 31.5f}, {103, 0, 31.5f}},
        {"S1 = S2 = 90",
         {{90, 90}},
         {0, 0, 31.5f},
         {0, 45, 31.5f},
         {0, 95, 31.5f},
         {0, 103, 31.5f}},
        {"E1 = 90", {{0, 0, 0, 90}}, {0, 0, 31.5f}, {0, 0, 76.5f}, {50, 0, 76.5f}, {58, 0, 76.5f}},
        {"S2 = E1 = 45",
         {{0, 45, 0, 45}},
         {0, 0, 31.5f},
         {31.82f, 0, 63.32f},
         {81.82f, 0, 63.32f},
         {89.82f, 0, 63.32f}},
        // W1 bends the hand off the lower arm; S3 turns the elbow bend about the upper arm.
        {"W1 = 90",
         {{0, 0, 0, 0, 0, 90}},
         {0, 0, 31.5f},
         {0, 0, 76.5f},
         {0, 0, 126.5f},
         {8, 0, 126.5f}},
        {"S3 = 90, E1 = 90",
         {{0, 0, 90, 90}},
         {0, 0, 31.5f},
         {0, 0, 76.5f},
         {0, 50, 76.5f},
         {0, 58, 76.5f}},
    };
    for (const PoseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning the whole set replaces all seven angles, so nothing carries over from the
        // previous case.
        kinematics.ccdAngles = c.angles;
        computeForwardKinematics();
        expectPoint(kinematics.upperArmBase, c.upper[0], c.upper[1], c.upper[2]);
        expectPoint(kinematics.lowerArmBase, c.lower[0], c.lower[1], c.lower[2]);
        expectPoint(kinematics.wristBase, c.wrist[0], c.wrist[1], c.wrist[2]);
        expectPoint(kinematics.handBase, c.hand[0], c.hand[1], c.hand[2]);
        // Each point is the translation of its frame.
        EXPECT_EQ(kinematics.wristBase.x, scene.ccdWristFrame[3]);
        // In these row-major matrices the translation sits at indices 3, 7 and 11, so 11 is the
        // height.
        EXPECT_EQ(kinematics.handBase.z, scene.ccdHandFrame[11]);
    }
}

// No pose is set: the test relies on the reset in SetUp leaving every joint at zero.
TEST_F(ForwardKinematicsTest, UprightFramesAreUnrotated) {
    computeForwardKinematics();
    const Matrix4f* frames[] = {&scene.ccdUpperArmFrame, &scene.ccdLowerArmFrame,
                                &scene.ccdWristFrame, &scene.ccdHandFrame};
    const float heights[] = {31.5f, 76.5f, 126.5f, 134.5f};
    for (int f = 0; f < 4; ++f) {
        const Matrix4f& m = *frames[f];
        // Four rows but three columns: this takes in the rotation block and the zeros of the
        // bottom row, and leaves the translation column to the checks below.
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_FLOAT_EQ(m[4 * r + c], r == c ? 1.0f : 0.0f) << "frame " << f;
            }
        }
        EXPECT_FLOAT_EQ(m[11], heights[f]);
        EXPECT_FLOAT_EQ(m[15], 1.0f);
    }
}

TEST_F(ForwardKinematicsTest, TwistsAboutLinkAxesKeepTheirOwnOrigins) {
    // E2 and W2 start at zero, and W1 = 35 bends the hand off the lower arm's axis; with a
    // straight wrist, turning E2 would not move the hand point at all.
    pose({25, 40, -30, 70, 0, 35, 0});
    computeForwardKinematics();
    const Vec4f wrist = kinematics.wristBase;
    const Vec4f hand = kinematics.handBase;

    // E2 turns about the lower arm, whose axis runs through the wrist centre, so that point must
    // stay put.
    kinematics.ccdAngles[E2] = 80;
    computeForwardKinematics();
    expectPoint(kinematics.wristBase, wrist.x, wrist.y, wrist.z, 1e-4f);
    const float moved = std::fabs(kinematics.handBase.x - hand.x) +
                        std::fabs(kinematics.handBase.y - hand.y) +
                        std::fabs(kinematics.handBase.z - hand.z);
    // The hand point lies 8 * sin 35 = 4.59 off the axis, so 80 degrees moves it about 5.9 in a
    // straight line, and the sum of the absolute differences cannot be smaller than that.
    EXPECT_GT(moved, 1.0f); // E2 does swing the bent hand

    const Vec4f handAfterE2 = kinematics.handBase;
    // W2 turns the hand about its own axis, which passes through the hand point, so neither point
    // may move.
    kinematics.ccdAngles[W2] = -120;
    computeForwardKinematics();
    expectPoint(kinematics.wristBase, wrist.x, wrist.y, wrist.z, 1e-4f);
    expectPoint(kinematics.handBase, handAfterE2.x, handAfterE2.y, handAfterE2.z, 1e-4f);
}

TEST_F(ForwardKinematicsTest, RoundTripIsSilentForProperRotations) {
    EXPECT_EQ(roundTripOutput(), ""); // both goals start as the identity

    // Three turns about Z, Y and Z give a rotation with no zero angle, a harder case than the
    // identity.
    Matrix4f a, b, c, ab;
    rotationZ(a, 30);
    rotationY(b, 60);
    rotationZ(c, -45);
    matrixMultiply(ab, a, b);
    matrixMultiply(kinematics.arm1HandGoal, ab, c);
    matrixCopy(kinematics.arm2HandGoal, kinematics.arm1HandGoal);
    EXPECT_EQ(roundTripOutput(), "");
}

TEST_F(ForwardKinematicsTest, RoundTripPrintsBothMatricesOnAMismatch) {
    kinematics.arm1HandGoal = Matrix4f{};
    // The goal is printed on the left and the matrix rebuilt from its angles on the right. Arm 2's
    // goal is still the identity, so only matrix 1 is reported.
    EXPECT_EQ(roundTripOutput(), "Matrix 1 differs\n"
                                 "  0.00   0.00   0.00  |    1.00   0.00   0.00\n"
                                 "  0.00   0.00   0.00  |    0.00   1.00   0.00\n"
                                 "  0.00   0.00   0.00  |    0.00   0.00   1.00\n");
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(kinematics.arm1HandGoal[i], 0.0f); // the check changes nothing
    }

    // Arm 2 only: a rotation scaled by 2 is not a rotation and cannot rebuild.
    resetKinematicsState();
    // Indices 0, 5 and 10 are the diagonal of the rotation block; the reset above has made arm 1's
    // goal valid again, so only matrix 2 may be printed.
    for (int i : {0, 5, 10}) {
        kinematics.arm2HandGoal[i] = 2.0f;
    }
    EXPECT_EQ(roundTripOutput(), "Matrix 2 differs\n"
                                 "  2.00   0.00   0.00  |    1.00   0.00   0.00\n"
                                 "  0.00   2.00   0.00  |    0.00   1.00   0.00\n"
                                 "  0.00   0.00   2.00  |    0.00   0.00   1.00\n");
}

// The passes read the chain only up to the wrist centre, in two halves; what they read must be
// the bits the whole chain gives, for poses at rest, at the right angles and half turns, with
// signed zeros and at random.
TEST_F(ForwardKinematicsTest, ChainUpToTheWristCentreGivesTheWholeChainsBits) {
    std::vector<std::vector<float>> poses = {{0, 0, 0, 0},          {-0.0f, -0.0f, -0.0f, -0.0f},
                                             {90, -90, 180, -180},  {180, 0, -0.0f, 90},
                                             {45, 30, -120, 17.5f}, {1e-6f, -1e-6f, 359.9f, -720}};
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> angle(-400.0f, 400.0f);
    for (int i = 0; i < 2000; ++i) {
        poses.push_back({angle(rng), angle(rng), angle(rng), angle(rng)});
    }
    // Compares x, y and z as integers, because float equality would take 0.0 and -0.0 for the same
    // value.
    auto bitsOf = [](const Vec4f& v) {
        std::uint32_t b[3];
        std::memcpy(b, &v, sizeof b);
        return std::vector<std::uint32_t>(b, b + 3);
    };
    for (const auto& q : poses) {
        pose({q[0], q[1], q[2], q[3], 0, 0, 0});
        computeForwardKinematics();
        // Copies are needed here, since the reset below wipes the frame and the points are cleared
        // too.
        const Matrix4f upper = scene.ccdUpperArmFrame;
        const auto shoulder = bitsOf(kinematics.upperArmBase);
        const auto elbow = bitsOf(kinematics.lowerArmBase);
        const auto wrist = bitsOf(kinematics.wristBase);

        resetSceneState();
        // Clearing the old results keeps them from passing as new ones. Only these points are
        // cleared, not the whole kinematics record, because the posed angles must survive for
        // updateChainTrig, which is given just a joint index.
        kinematics.upperArmBase = kinematics.lowerArmBase = kinematics.wristBase = Vec4f{};
        ChainTrig trig;
        for (int j = 0; j < 7; ++j) {
            updateChainTrig(trig, j);
        }
        computeUpToWristCentre(trig);
        EXPECT_EQ(std::memcmp(&scene.ccdUpperArmFrame, &upper, sizeof upper), 0);
        EXPECT_EQ(bitsOf(kinematics.upperArmBase), shoulder);
        EXPECT_EQ(bitsOf(kinematics.lowerArmBase), elbow);
        EXPECT_EQ(bitsOf(kinematics.wristBase), wrist)
            << q[0] << " " << q[1] << " " << q[2] << " " << q[3];
    }
}

} // namespace
} // namespace tolvane
