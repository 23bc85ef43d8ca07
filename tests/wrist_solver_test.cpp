// SPDX-License-Identifier: Apache-2.0
// The wrist step: approach direction and roll from the hand orientation or a stylus rotation, the
// hand goal matrix and the direction marker.
#include "kinematics/wrist_solver.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "app/arm_solves.hpp"
#include "app/scene_state.hpp"
#include "kinematics/forward_kinematics.hpp"

namespace tolvane {
namespace {

struct V3 {
    double x, y, z;
};

V3 column(const Matrix4f& m, int c) {
    return {m[c], m[4 + c], m[8 + c]};
}
double dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V3 unit(V3 v) {
    const double l = std::sqrt(dot(v, v));
    return {v.x / l, v.y / l, v.z / l};
}
// The part of z normal to the unit vector x, made unit.
V3 normalPart(V3 z, V3 x) {
    const double d = dot(z, x);
    return unit({z.x - d * x.x, z.y - d * x.y, z.z - d * x.z});
}

void expectV3(V3 v, V3 e, double tol = 1e-4) {
    EXPECT_NEAR(v.x, e.x, tol);
    EXPECT_NEAR(v.y, e.y, tol);
    EXPECT_NEAR(v.z, e.z, tol);
}

Matrix4f zyz(float a, float b, float c) {
    Matrix4f z1, y, z2, t, out;
    rotationZ(z1, a);
    rotationY(y, b);
    rotationZ(z2, c);
    matrixMultiply(t, z1, y);
    matrixMultiply(out, t, z2);
    return out;
}

// Row-major stylus rotation Rx(ex) Ry(ey) Rz(ez), angles in radians.
void setStylus(double (&dst)[16], double ex, double ey, double ez) {
    const double cx = std::cos(ex), sx = std::sin(ex), cy = std::cos(ey), sy = std::sin(ey);
    const double cz = std::cos(ez), sz = std::sin(ez);
    const double rx[9] = {1, 0, 0, 0, cx, -sx, 0, sx, cx};
    const double ry[9] = {cy, 0, sy, 0, 1, 0, -sy, 0, cy};
    const double rz[9] = {cz, -sz, 0, sz, cz, 0, 0, 0, 1};
    double xy[9];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            xy[3 * r + c] = 0;
            for (int k = 0; k < 3; ++k) {
                xy[3 * r + c] += rx[3 * r + k] * ry[3 * k + c];
            }
        }
    }
    for (double& d : dst) {
        d = 0;
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            for (int k = 0; k < 3; ++k) {
                dst[4 * r + c] += xy[3 * r + k] * rz[3 * k + c];
            }
        }
    }
    dst[15] = 1;
}

// Difference of two angles in degrees, folded into (-180, 180].
double angleDiff(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180) {
        d -= 360;
    } else if (d <= -180) {
        d += 360;
    }
    return d;
}

// The hand orientation (degrees) and, when given, the stylus rotation that steers the hand.
HandInputs handOf(float azimuth, float elevation, float roll, const double* stylus = nullptr) {
    HandInputs hand;
    hand.orientation[0] = azimuth;
    hand.orientation[1] = elevation;
    hand.orientation[2] = roll;
    hand.stylusRotation = stylus;
    return hand;
}

// The wrist step of arm 1 from the first four joints as the solver leaves them, the tip measured
// from that pose's wrist centre.
WristStep solveFrom(float s1, float s2, float s3, float e1, const HandInputs& hand) {
    const JointAngles q{{s1, s2, s3, e1, 0, 0, 0}};
    return solveWrist(kArm1Model, q, forwardKinematics(kArm1Model, q).wristCentre, hand);
}

V3 tipOffset(const WristStep& w) {
    const Vec4f& c = w.chain.wristCentre;
    return {w.tip.x - c.x, w.tip.y - c.y, w.tip.z - c.z};
}

// The viewer's wrist step, on the scene: which arm's stylus it reads and what it writes back.
class SceneWristTest : public testing::Test {
  protected:
    void SetUp() override {
        resetSceneState();
        resetKinematicsState();
    }
    void TearDown() override {
        resetSceneState();
        resetKinematicsState();
    }

    // Places the first four joints, as the solver leaves them, and runs the wrist step.
    static void solveFrom(float s1, float s2, float s3, float e1, int arm = 1) {
        kinematics.ccdAngles = JointAngles{{s1, s2, s3, e1, 0, 0, 0}};
        JointAngles& a = arm == 2 ? scene.arm2Angles : scene.arm1Angles;
        a = JointAngles{{s1, s2, s3, e1, 0, 0, 0}};
        computeForwardKinematics();
        solveWrist(arm);
    }
};

struct OrientationCase {
    float h[3];
    V3 approach;
    bool rollDefined; // the approach is not along z, so the roll reference has a direction
};

TEST(WristSolverTest, HandOrientationAimsTheHandAndBuildsTheGoal) {
    const double d2r = kDegToRad;
    const OrientationCase cases[] = {
        {{0, 0, 0}, {1, 0, 0}, true},
        {{90, 0, 0}, {0, 1, 0}, true},
        {{0, 90, 0}, {0, 0, 1}, false},
        {{30, -20, 15},
         {std::cos(30 * d2r) * std::cos(20 * d2r), std::sin(30 * d2r) * std::cos(20 * d2r),
          -std::sin(20 * d2r)},
         true},
    };
    for (const OrientationCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "h = " << c.h[0] << ", " << c.h[1] << ", " << c.h[2]);
        const WristStep w = solveFrom(20, 50, -40, 60, handOf(c.h[0], c.h[1], c.h[2]));
        ASSERT_TRUE(w.set);
        const Vec4f wrist = w.chain.wristCentre;

        // The marker sits 15 cm out along the approach; the hand extends along it too.
        expectV3(tipOffset(w), {15 * c.approach.x, 15 * c.approach.y, 15 * c.approach.z}, 1e-3);
        expectV3(column(w.chain.wrist, 2), c.approach);
        const V3 handDir = {w.chain.endPoint.x - wrist.x, w.chain.endPoint.y - wrist.y,
                            w.chain.endPoint.z - wrist.z};
        expectV3(handDir, {8 * c.approach.x, 8 * c.approach.y, 8 * c.approach.z}, 1e-3);
        if (c.rollDefined) {
            // The hand's x axis: up (z) made normal to the approach, then rolled by h2.
            const V3 up = normalPart({0, 0, 1}, c.approach);
            const Matrix4f& hand = w.chain.hand;
            const double cosRoll = dot(column(hand, 0), up);
            EXPECT_NEAR(cosRoll, std::cos(c.h[2] * d2r), 1e-4);
        }

        const Matrix4f expectedGoal = zyz(c.h[0], 90 - c.h[1], c.h[2]);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(w.handGoal[i], expectedGoal[i], 1e-5f) << "goal " << i;
        }
        expectV3(column(w.handGoal, 2), c.approach);

        // The wrist step changes only the last three joints.
        EXPECT_EQ(w.angles[S1], 20.0f);
        EXPECT_EQ(w.angles[S2], 50.0f);
        EXPECT_EQ(w.angles[S3], -40.0f);
        EXPECT_EQ(w.angles[E1], 60.0f);
        // And its chain is the forward kinematics of the angles it returns.
        const ChainFrames again = forwardKinematics(kArm1Model, w.angles);
        EXPECT_EQ(std::memcmp(&again, &w.chain, sizeof again), 0);
    }
}

TEST_F(SceneWristTest, TheViewersStepHandsTheJointsToTheArm) {
    scene.handOrientation[0] = 30;
    scene.handOrientation[1] = -20;
    solveFrom(20, 50, -40, 60);
    const WristStep w = ::tolvane::solveFrom(20, 50, -40, 60, handOf(30, -20, 0));
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(scene.arm1Angles[j], kinematics.ccdAngles[j]) << "joint " << j;
        EXPECT_EQ(kinematics.ccdAngles[j], w.angles[j]) << "joint " << j;
    }
    EXPECT_EQ(std::memcmp(&kinematics.arm1HandGoal, &w.handGoal, sizeof w.handGoal), 0);
    EXPECT_EQ(scene.handDirectionTip.x, w.tip.x);
    EXPECT_EQ(scene.handDirectionTip.z, w.tip.z);
    EXPECT_EQ(std::memcmp(&scene.ccdHandFrame, &w.chain.hand, sizeof w.chain.hand), 0);
}

TEST(WristSolverTest, UprightArmTurnsTheHandToPlusX) {
    const WristStep w = solveFrom(0, 0, 0, 0, HandInputs{});
    EXPECT_NEAR(w.angles[E2], 0.0f, 1e-4f);
    EXPECT_NEAR(w.angles[W1], 90.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(w.angles[W2]), 180.0f, 1e-4f);
    EXPECT_NEAR(w.chain.endPoint.x, 8.0f, 1e-4f);
    EXPECT_NEAR(w.chain.endPoint.y, 0.0f, 1e-4f);
    EXPECT_NEAR(w.chain.endPoint.z, 126.5f, 1e-4f);
    EXPECT_NEAR(w.chain.hand[8], 1.0f, 1e-4f); // the hand's x axis points up
}

TEST(WristSolverTest, RollChangesOnlyW2WithAndWithoutAStylus) {
    double rotation[16];
    setStylus(rotation, 0.4, -0.3, 0.9);
    const double* const styluses[] = {nullptr, rotation};
    for (const double* stylus : styluses) {
        SCOPED_TRACE(stylus != nullptr ? "stylus" : "keyboard");
        const WristStep first = solveFrom(-30, 40, 20, 70, handOf(25, 10, 0, stylus));
        const JointAngles before = first.angles;
        const Matrix4f goalBefore = first.handGoal;

        const WristStep rolled = solveFrom(-30, 40, 20, 70, handOf(25, 10, 10, stylus));
        EXPECT_FLOAT_EQ(rolled.angles[E2], before[E2]);
        EXPECT_FLOAT_EQ(rolled.angles[W1], before[W1]);
        EXPECT_NEAR(angleDiff(rolled.angles[W2], before[W2]), 10.0, 1e-3);

        Matrix4f roll, expectedGoal;
        rotationZ(roll, 10);
        matrixMultiply(expectedGoal, goalBefore, roll);
        for (int i = 0; i < 16; ++i) {
            // Without a stylus the roll also turns the goal; a stylus goal ignores it.
            const float expected = stylus != nullptr ? goalBefore[i] : expectedGoal[i];
            EXPECT_NEAR(rolled.handGoal[i], expected, 1e-5f) << "goal " << i;
        }
    }
}

TEST(WristSolverTest, StylusAtRestGivesTheSameHandAsNoStylus) {
    const WristStep plain = solveFrom(15, 35, -25, 80, HandInputs{});
    double rest[16];
    setStylus(rest, 0, 0, 0);
    const WristStep still = solveFrom(15, 35, -25, 80, handOf(0, 0, 0, rest));
    EXPECT_NEAR(angleDiff(still.angles[E2], plain.angles[E2]), 0.0, 1e-3);
    EXPECT_NEAR(angleDiff(still.angles[W1], plain.angles[W1]), 0.0, 1e-3);
    EXPECT_NEAR(angleDiff(still.angles[W2], plain.angles[W2]), 0.0, 1e-3);
    EXPECT_NEAR(still.tip.x, plain.tip.x, 1e-4f);
    EXPECT_NEAR(still.tip.y, plain.tip.y, 1e-4f);
    EXPECT_NEAR(still.tip.z, plain.tip.z, 1e-4f);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(still.handGoal[i], plain.handGoal[i], 1e-5f) << "goal " << i;
    }
}

TEST_F(SceneWristTest, StylusRotationOfArmTwoAimsAlongItsMinusZ) {
    const double ex = 0.3, ey = -0.4, ez = 0.5;
    scene.hapticsActive = 1;
    setStylus(scene.device2Rotation, ex, ey, ez); // device 1 stays all zero
    scene.arm1Angles = JointAngles{{1, 2, 3, 4, 5, 6, 7}};
    solveFrom(-60, 30, 45, 50, 2);

    // Device axes map to arm axes as (x, y, z) -> (-z, -x, y): approach = the stylus's -z axis,
    // roll reference = its y axis.
    const double* d = scene.device2Rotation;
    const V3 minusZ{-d[2], -d[6], -d[10]}, yAxis{d[1], d[5], d[9]};
    const V3 approach{-minusZ.z, -minusZ.x, minusZ.y};
    const V3 reference{-yAxis.z, -yAxis.x, yAxis.y};
    expectV3(column(scene.ccdWristFrame, 2), approach);
    expectV3(column(scene.ccdHandFrame, 0), normalPart(reference, approach));
    const Vec4f& w = kinematics.wristBase;
    expectV3({scene.handDirectionTip.x - w.x, scene.handDirectionTip.y - w.y,
              scene.handDirectionTip.z - w.z},
             {15 * approach.x, 15 * approach.y, 15 * approach.z}, 1e-3);

    // The goal re-composes the stylus angles with their gains (degrees).
    const Matrix4f expectedGoal =
        zyz(static_cast<float>(0.8 * ey * kRadToDeg), static_cast<float>(90 - 0.9 * ex * kRadToDeg),
            static_cast<float>(-0.5 * ez * kRadToDeg));
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(kinematics.arm2HandGoal[i], expectedGoal[i], 1e-5f) << "goal " << i;
    }

    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(scene.arm2Angles[j], kinematics.ccdAngles[j]);
        EXPECT_EQ(scene.arm1Angles[j], static_cast<float>(j + 1)); // arm 1 untouched
    }
    Matrix4f id;
    matrixIdentity(id);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(kinematics.arm1HandGoal[i], id[i]);
    }
}

// A hand orientation with an infinity or a NaN leaves E2, W1, W2 as they were, never NaN.
TEST_F(SceneWristTest, ANonFiniteHandOrientationLeavesTheWristAsItWas) {
    const float inf = std::numeric_limits<float>::infinity();
    for (int part = 0; part < 3; ++part) {
        for (float bad : {inf, -inf, std::numeric_limits<float>::quiet_NaN()}) {
            SCOPED_TRACE(testing::Message() << "part " << part << " = " << bad);
            std::fill(scene.handOrientation, scene.handOrientation + 3, 10.0f);
            scene.handOrientation[part] = bad;
            kinematics.ccdAngles = JointAngles{{20, 40, -30, 70, 11, 12, 13}};
            scene.arm1Angles = kinematics.ccdAngles;
            computeForwardKinematics();
            solveWrist(1);
            const std::vector<float> kept{20, 40, -30, 70, 11, 12, 13};
            EXPECT_EQ(std::vector<float>(scene.arm1Angles.v, scene.arm1Angles.v + 7), kept);
            EXPECT_EQ(std::vector<float>(kinematics.ccdAngles.v, kinematics.ccdAngles.v + 7), kept);

            const JointAngles q = kinematics.ccdAngles;
            const WristStep w =
                solveWrist(kArm1Model, q, kinematics.wristBase,
                           handOf(scene.handOrientation[0], scene.handOrientation[1],
                                  scene.handOrientation[2]));
            EXPECT_FALSE(w.set);
            EXPECT_EQ(std::vector<float>(w.angles.v, w.angles.v + 7), kept);
        }
    }
}

// Readings that are no rotation at all (a faulty device, or elements beyond the float range):
// the hand still gets finite angles, a finite goal and a finite direction tip, and a reading
// whose elements are only too large turns the hand as its elements limited to [-1, 1] would.
TEST(WristSolverTest, StylusReadingsBeyondTheRotationRangeLeaveAFiniteHand) {
    struct Reading {
        const char* name;
        double scale; // elements: scale x a fixed pattern of -1, 0 and 1
    };
    const Reading readings[] = {
        {"beyond the float range", 1e300},
        {"at the float limit", 3e38},
        {"large", 1e30},
        {"a little too large", 2},
        {"negative", -5},
    };
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.name);
        double rotation[16];
        for (int i = 0; i < 16; ++i) {
            rotation[i] = r.scale * double(i % 3 - 1);
        }
        const WristStep w = solveFrom(20, 40, -30, 70, handOf(0, 0, 0, rotation));
        for (int j = E2; j <= W2; ++j) {
            EXPECT_TRUE(std::isfinite(w.angles[j])) << "joint " << j;
        }
        EXPECT_TRUE(std::isfinite(w.tip.x));
        EXPECT_TRUE(std::isfinite(w.tip.y));
        EXPECT_TRUE(std::isfinite(w.tip.z));
        for (int i = 0; i < 16; ++i) {
            EXPECT_TRUE(std::isfinite(w.handGoal[i])) << "goal " << i;
        }

        const double sign = r.scale < 0 ? -1.0 : 1.0;
        for (int i = 0; i < 16; ++i) {
            rotation[i] = sign * double(i % 3 - 1);
        }
        const WristStep limited = solveFrom(20, 40, -30, 70, handOf(0, 0, 0, rotation));
        for (int j = E2; j <= W2; ++j) {
            EXPECT_EQ(w.angles[j], limited.angles[j]) << "joint " << j;
        }
        EXPECT_EQ(w.tip.x, limited.tip.x);
        EXPECT_EQ(w.tip.y, limited.tip.y);
        EXPECT_EQ(w.tip.z, limited.tip.z);
    }
}

} // namespace
} // namespace tolvane
