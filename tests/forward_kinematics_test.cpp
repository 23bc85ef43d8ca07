// SPDX-License-Identifier: Apache-2.0
// Forward kinematics of the chain and the Euler round-trip check of the hand goals.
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

#include "app/arm_solves.hpp"
#include "app/scene_state.hpp"
#include "kinematics/euler.hpp"

namespace tolvane {
namespace {

// Fills the joints in order S1, S2, S3, E1, E2, W1, W2. Nothing bounds j, so a list may hold at
// most seven angles; the callers pass exactly seven, which leaves no joint at its default.
JointAngles pose(std::initializer_list<float> angles) {
    JointAngles q;
    int j = 0;
    for (float a : angles) {
        q[j++] = a;
    }
    return q;
}

// The chain of pose q of arm 1.
ChainFrames chainOf(const JointAngles& q) {
    return forwardKinematics(kArm1Model, q);
}

// The printed round-trip check of the viewer's two hand goals.
class EulerRoundTripReportTest : public testing::Test {
  protected:
    // The check reads global hand goals that these tests overwrite, so both records go back to
    // their start state before each test, and again in TearDown so that no changed goal reaches a
    // later test.
    void SetUp() override {
        resetSceneState();
        resetKinematicsState();
    }
    void TearDown() override {
        resetSceneState();
        resetKinematicsState();
    }

    static std::string roundTripOutput() {
        testing::internal::CaptureStdout();
        checkEulerRoundTrip();
        // Pushes text still buffered by stdio into the capture before it is read back.
        std::fflush(stdout);
        return testing::internal::GetCapturedStdout();
    }
};

// The default tolerance suits tables rounded to two decimals, such as 31.82 for 45 * sin 45 =
// 31.8198. The w of a point must be exactly 1, with no tolerance.
void expectPoint(const Vec4f& p, float x, float y, float z, float tol = 0.01f) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
    EXPECT_EQ(p.w, 1.0f);
}

// Angles in degrees, then the four expected points from the base outwards: upper is compared with
// the shoulder, lower with the elbow, wrist with the wrist centre and hand with the end point.
struct PoseCase {
    const char* name;
    JointAngles angles;
    float upper[3], lower[3], wrist[3], hand[3];
};

TEST(ForwardKinematicsTest, PosesPlaceTheFourPoints) {
    // The upright pose gives the lengths behind every row: shoulder at height 31.5, then 45 to the
    // elbow, 50 to the wrist centre and 8 to the end point. With S2 = E1 = 45 the upper arm leans
    // 45 degrees, putting the elbow at x = 31.82 and z = 31.5 + 31.82 = 63.32; the elbow bend
    // makes 90 in all, so the rest runs level to x = 81.82 and 89.82.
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
        const ChainFrames f = chainOf(c.angles);
        expectPoint(f.shoulder, c.upper[0], c.upper[1], c.upper[2]);
        expectPoint(f.elbow, c.lower[0], c.lower[1], c.lower[2]);
        expectPoint(f.wristCentre, c.wrist[0], c.wrist[1], c.wrist[2]);
        expectPoint(f.endPoint, c.hand[0], c.hand[1], c.hand[2]);
        // Each point is the translation of its frame.
        EXPECT_EQ(f.wristCentre.x, f.wrist[3]);
        // Matrices are stored row by row, so elements 3, 7 and 11 hold the translation. One
        // component of each of two frames is compared exactly, since point and frame should hold
        // the same number.
        EXPECT_EQ(f.endPoint.z, f.hand[11]);
    }
}

TEST(ForwardKinematicsTest, UprightFramesAreUnrotated) {
    const ChainFrames chain = chainOf(JointAngles{});
    const Matrix4f* frames[] = {&chain.upperArm, &chain.lowerArm, &chain.wrist, &chain.hand};
    const float heights[] = {31.5f, 76.5f, 126.5f, 134.5f};
    for (int f = 0; f < 4; ++f) {
        const Matrix4f& m = *frames[f];
        for (int r = 0; r < 4; ++r) {
            // The fourth column is left out because it holds the translation. Row 3 is still
            // visited, where r never equals c, so its first three elements must be 0.
            for (int c = 0; c < 3; ++c) {
                EXPECT_FLOAT_EQ(m[4 * r + c], r == c ? 1.0f : 0.0f) << "frame " << f;
            }
        }
        EXPECT_FLOAT_EQ(m[11], heights[f]);
        EXPECT_FLOAT_EQ(m[15], 1.0f);
    }
}

TEST(ForwardKinematicsTest, TwistsAboutLinkAxesKeepTheirOwnOrigins) {
    // E1 = 70 and W1 = 35 keep the arm bent. With W1 at 0 the hand would lie along the lower arm's
    // axis and turning E2 could not move the end point.
    JointAngles q = pose({25, 40, -30, 70, 0, 35, 0});
    const ChainFrames before = chainOf(q);
    const Vec4f wrist = before.wristCentre;
    const Vec4f hand = before.endPoint;

    q[E2] = 80;
    const ChainFrames afterE2 = chainOf(q);
    // E2 turns about the lower arm, and the wrist centre lies on that axis, so it must stay put.
    expectPoint(afterE2.wristCentre, wrist.x, wrist.y, wrist.z, 1e-4f);
    // The sum of the absolute differences is never less than the straight distance. The end point
    // sits 8 * sin 35 = 4.59 off the axis, so turning it by 80 degrees moves it about 5.9, well
    // over the limit of 1.
    const float moved = std::fabs(afterE2.endPoint.x - hand.x) +
                        std::fabs(afterE2.endPoint.y - hand.y) +
                        std::fabs(afterE2.endPoint.z - hand.z);
    EXPECT_GT(moved, 1.0f); // E2 does swing the bent hand

    // The hand has already moved with E2, so W2 is judged against this position and not the first
    // one. W2 turns about the hand's own axis, which holds both the wrist centre and the end
    // point, so neither may move.
    const Vec4f handAfterE2 = afterE2.endPoint;
    q[W2] = -120;
    const ChainFrames afterW2 = chainOf(q);
    expectPoint(afterW2.wristCentre, wrist.x, wrist.y, wrist.z, 1e-4f);
    expectPoint(afterW2.endPoint, handAfterE2.x, handAfterE2.y, handAfterE2.z, 1e-4f);
}

TEST(EulerRoundTripTest, RebuildsRotationsAndFlagsWhatIsNone) {
    Matrix4f a, b, c, ab, goal;
    rotationZ(a, 30);
    rotationY(b, 60);
    rotationZ(c, -45);
    matrixMultiply(ab, a, b);
    matrixMultiply(goal, ab, c);
    const EulerRoundTrip proper = eulerRoundTrip(goal);
    EXPECT_FALSE(proper.differs);
    // These nine indices are the 3 x 3 rotation part; the translation and the bottom row are not
    // compared.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) {
        EXPECT_NEAR(proper.rebuilt[i], goal[i], 1e-5f) << i;
    }

    Matrix4f scaled; // a rotation scaled by 2 is not a rotation and cannot rebuild
    for (int i : {0, 5, 10}) {
        scaled[i] = 2.0f;
    }
    const EulerRoundTrip none = eulerRoundTrip(scaled);
    EXPECT_TRUE(none.differs);
    // The rebuilt matrix has unit scale, 1 where the input had 2, and that gap is what sets the
    // flag.
    EXPECT_FLOAT_EQ(none.rebuilt[0], 1.0f);
}

TEST_F(EulerRoundTripReportTest, IsSilentForProperRotations) {
    EXPECT_EQ(roundTripOutput(), ""); // both goals start as the identity

    Matrix4f a, b, c, ab;
    rotationZ(a, 30);
    rotationY(b, 60);
    rotationZ(c, -45);
    matrixMultiply(ab, a, b);
    // Both goals get a turn about Z, Y and Z with a middle angle of 60. The identity above is the
    // special case of a middle angle of 0, where the two Z turns share one axis and only their sum
    // counts.
    matrixMultiply(kinematics.arm1HandGoal, ab, c);
    matrixCopy(kinematics.arm2HandGoal, kinematics.arm1HandGoal);
    EXPECT_EQ(roundTripOutput(), "");
}

TEST_F(EulerRoundTripReportTest, PrintsBothMatricesOnAMismatch) {
    // An all-zero goal has no rotation to recover. The goal is printed on the left and the rebuilt
    // matrix on the right; arm 2 still holds the identity, so nothing is printed for it.
    kinematics.arm1HandGoal = Matrix4f{};
    EXPECT_EQ(roundTripOutput(), "Matrix 1 differs\n"
                                 "  0.00   0.00   0.00  |    1.00   0.00   0.00\n"
                                 "  0.00   0.00   0.00  |    0.00   1.00   0.00\n"
                                 "  0.00   0.00   0.00  |    0.00   0.00   1.00\n");
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(kinematics.arm1HandGoal[i], 0.0f); // the check changes nothing
    }

    // Arm 2 only: a rotation scaled by 2 is not a rotation and cannot rebuild.
    resetKinematicsState();
    for (int i : {0, 5, 10}) {
        kinematics.arm2HandGoal[i] = 2.0f;
    }
    // The exact match also proves that arm 1 is silent again after the reset, and that the arms
    // are checked independently.
    EXPECT_EQ(roundTripOutput(), "Matrix 2 differs\n"
                                 "  2.00   0.00   0.00  |    1.00   0.00   0.00\n"
                                 "  0.00   2.00   0.00  |    0.00   1.00   0.00\n"
                                 "  0.00   0.00   2.00  |    0.00   0.00   1.00\n");
}

// The passes read the chain only up to the wrist centre, in two halves; what they read must be
// the bits the whole chain gives, for poses at rest, at the right angles and half turns, with
// signed zeros and at random.
TEST(ForwardKinematicsTest, ChainUpToTheWristCentreGivesTheWholeChainsBits) {
    // Four angles are enough, because E2, W1 and W2 do not move the wrist centre.
    std::vector<std::vector<float>> poses = {{0, 0, 0, 0},          {-0.0f, -0.0f, -0.0f, -0.0f},
                                             {90, -90, 180, -180},  {180, 0, -0.0f, 90},
                                             {45, 30, -120, 17.5f}, {1e-6f, -1e-6f, 359.9f, -720}};
    // The fixed seed repeats the same generator sequence on each run, so a failing pose can be met
    // again.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> angle(-400.0f, 400.0f);
    for (int i = 0; i < 2000; ++i) {
        poses.push_back({angle(rng), angle(rng), angle(rng), angle(rng)});
    }
    // Compares x, y and z as raw bits and leaves out w. A float comparison would take -0.0 and 0.0
    // as equal and so hide a difference in sign.
    auto bitsOf = [](const Vec4f& v) {
        std::uint32_t b[3];
        std::memcpy(b, &v, sizeof b);
        return std::vector<std::uint32_t>(b, b + 3);
    };
    for (const auto& q : poses) {
        const JointAngles angles = pose({q[0], q[1], q[2], q[3], 0, 0, 0});
        const ChainFrames whole = chainOf(angles);
        ChainTrig trig;
        // The trigonometric values are filled in one joint at a time, and all seven joints are
        // done before the chain is built from them.
        for (int j = 0; j < 7; ++j) {
            updateChainTrig(trig, angles, j);
        }
        const WristChain part = chainToWristCentre(kArm1Model, trig);
        // The whole matrix is compared byte by byte, so even a zero of the other sign fails.
        EXPECT_EQ(std::memcmp(&part.upperArm, &whole.upperArm, sizeof whole.upperArm), 0);
        EXPECT_EQ(bitsOf(part.shoulder), bitsOf(whole.shoulder));
        EXPECT_EQ(bitsOf(part.elbow), bitsOf(whole.elbow));
        EXPECT_EQ(bitsOf(part.wristCentre), bitsOf(whole.wristCentre))
            << q[0] << " " << q[1] << " " << q[2] << " " << q[3];
    }
}

} // namespace
} // namespace tolvane
