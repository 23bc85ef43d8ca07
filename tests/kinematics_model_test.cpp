// SPDX-License-Identifier: Apache-2.0
// The kinematics takes the arm's model and what it works on and returns what it found: forward
// kinematics and solves of arms with other link lengths give those arms' answers, worked out here
// independently, and solves of two models interleaved give what each gives alone.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "kinematics/arm_geometry.hpp"
#include "kinematics/ccd_solver.hpp"
#include "kinematics/forward_kinematics.hpp"
#include "kinematics/reach_slice.hpp"

namespace tolvane {
namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;

// A short arm and a long one, both standing elsewhere than arm 1.
ArmModel model(float l0, float l1, float l2, float l3, float baseY) {
    ArmModel m;
    m.lengths[0] = l0;
    m.lengths[1] = l1;
    m.lengths[2] = l2;
    m.lengths[3] = l3;
    m.base = Vec3f{0, baseY, 0};
    return m;
}
const ArmModel kShort = model(10, 20, 30, 5, -40);
const ArmModel kLong = model(31.5f, 80, 80, 8, 250);

struct Point {
    double x, y, z;
};

// The points of a pose bent in the xz plane only (S2 = a, E1 = b, W1 = c, the rest 0), by hand:
// each bend about y turns the next link from +z toward +x, and the bends add up.
void planarPoints(const ArmModel& m, double a, double b, double c, Point out[4]) {
    const double l0 = m.lengths[0], l1 = m.lengths[1], l2 = m.lengths[2], l3 = m.lengths[3];
    out[0] = {0, 0, l0};
    const double t1 = a * kDegree, t2 = (a + b) * kDegree, t3 = (a + b + c) * kDegree;
    out[1] = {out[0].x + l1 * std::sin(t1), 0, out[0].z + l1 * std::cos(t1)};
    out[2] = {out[1].x + l2 * std::sin(t2), 0, out[1].z + l2 * std::cos(t2)};
    out[3] = {out[2].x + l3 * std::sin(t3), 0, out[2].z + l3 * std::cos(t3)};
}

JointAngles planarPose(float a, float b, float c) {
    JointAngles q;
    q[S2] = a;
    q[E1] = b;
    q[W1] = c;
    return q;
}

void expectNear(const Vec4f& got, const Point& want, double tol, const char* what) {
    EXPECT_NEAR(got.x, want.x, tol) << what;
    EXPECT_NEAR(got.y, want.y, tol) << what;
    EXPECT_NEAR(got.z, want.z, tol) << what;
}

double distance(const Vec4f& p, const Vec3f& q) {
    return std::sqrt(double(p.x - q.x) * (p.x - q.x) + double(p.y - q.y) * (p.y - q.y) +
                     double(p.z - q.z) * (p.z - q.z));
}

TEST(KinematicsModelTest, ForwardKinematicsPlacesEachModelsOwnPoints) {
    struct Case {
        float a, b, c;
    };
    const Case poses[] = {{0, 0, 0}, {90, 0, 0}, {0, 90, 0}, {30, 45, -60}, {-70, 110, 35}};
    for (const ArmModel* m : {&kArm1Model, &kShort, &kLong}) {
        for (const Case& p : poses) {
            SCOPED_TRACE(testing::Message()
                         << "L1 " << m->lengths[1] << ", pose " << p.a << " " << p.b << " " << p.c);
            Point want[4];
            planarPoints(*m, p.a, p.b, p.c, want);
            const ChainFrames f = forwardKinematics(*m, planarPose(p.a, p.b, p.c));
            expectNear(f.shoulder, want[0], 1e-4, "shoulder");
            expectNear(f.elbow, want[1], 1e-4, "elbow");
            expectNear(f.wristCentre, want[2], 1e-4, "wrist centre");
            expectNear(f.endPoint, want[3], 1e-4, "end point");
        }
        // The upright points the model derives are those of the zero pose.
        const ChainFrames upright = forwardKinematics(*m, JointAngles{});
        EXPECT_EQ(upright.elbow.z, uprightElbow(*m).z);
        EXPECT_EQ(upright.wristCentre.z, uprightWristCentre(*m).z);
        EXPECT_EQ(upright.endPoint.z, uprightEndPoint(*m).z);
    }
}

TEST(KinematicsModelTest, SolvesReachWhatTheirOwnModelReaches) {
    // The wrist centre of a pose of each model, worked out by hand, is reached by that model's
    // solve, and the angles it returns put that model's wrist centre there.
    for (const ArmModel* m : {&kShort, &kLong}) {
        Point want[4];
        planarPoints(*m, 50, 70, 0, want);
        const Vec3f target{float(want[2].x), float(want[2].y), float(want[2].z)};
        const ArmSolve s = solveArm(*m, target, HandInputs{});
        SCOPED_TRACE(testing::Message() << "L1 " << m->lengths[1]);
        ASSERT_EQ(s.refused, nullptr);
        EXPECT_TRUE(s.reached);
        EXPECT_LT(s.error, 0.1);
        const ChainFrames again = forwardKinematics(*m, s.wrist.angles);
        EXPECT_LT(distance(again.wristCentre, target), 0.1);
        EXPECT_EQ(std::memcmp(&again, &s.wrist.chain, sizeof again), 0);
        // With the hand aimed along +x, the hand extends L3 along +x from the wrist centre.
        const Vec4f& w = s.wrist.chain.wristCentre;
        expectNear(s.wrist.chain.endPoint, Point{w.x + m->lengths[3], w.y, w.z}, 1e-3, "end");
    }

    // Out of the short arm's reach (its wrist centre reaches 50 cm from its shoulder): it ends
    // stretched toward the target, off by the distance beyond its reach; the long arm reaches it.
    const Vec3f far{60, 0, 10};
    const ArmSolve shortArm = solveArm(kShort, far, HandInputs{});
    EXPECT_FALSE(shortArm.reached);
    EXPECT_EQ(shortArm.passes, 201);
    EXPECT_NEAR(shortArm.error, 10.0, 0.05);
    EXPECT_TRUE(solveArm(kLong, far, HandInputs{}).reached);
    const CcdOutcome passes = solveCcdPasses(kShort, far);
    EXPECT_EQ(passes.passes, shortArm.passes);
    EXPECT_EQ(passes.error, shortArm.error);
}

// Everything a solve returns that can be compared byte for byte.
std::vector<unsigned char> bytesOf(const ArmSolve& s) {
    std::vector<unsigned char> b;
    auto put = [&b](const void* p, size_t n) {
        const auto* c = static_cast<const unsigned char*>(p);
        b.insert(b.end(), c, c + n);
    };
    put(&s.passes, sizeof s.passes);
    put(&s.passesRun, sizeof s.passesRun);
    put(&s.error, sizeof s.error);
    put(&s.wrist.angles, sizeof s.wrist.angles);
    put(&s.wrist.handGoal, sizeof s.wrist.handGoal);
    put(&s.wrist.tip, sizeof s.wrist.tip);
    put(&s.wrist.chain, sizeof s.wrist.chain);
    return b;
}

TEST(KinematicsModelTest, TwoModelsSideBySideDoNotDisturbEachOther) {
    const Vec3f target{35, -20, 45};
    HandInputs hand;
    hand.orientation[0] = 30;
    hand.orientation[1] = -20;
    hand.orientation[2] = 10;

    const std::vector<unsigned char> a = bytesOf(solveArm(kShort, target, hand));
    const std::vector<unsigned char> b = bytesOf(solveArm(kLong, target, hand));
    EXPECT_NE(a, b); // the models do answer differently
    EXPECT_EQ(bytesOf(solveArm(kShort, target, hand)), a);
    EXPECT_EQ(bytesOf(solveArm(kLong, target, hand)), b);

    // Two solves in progress, stepped in turn, end as the whole solves do.
    CcdStepper first, second;
    beginSolve(first, kShort, target, hand.orientation);
    beginSolve(second, kLong, target, hand.orientation);
    bool firstEnded = first.ended(), secondEnded = second.ended();
    while (!firstEnded || !secondEnded) {
        firstEnded = stepPass(first);
        secondEnded = stepPass(second);
    }
    // Passes run differ between a stepper (every pass) and a whole solve (cycles counted), so
    // compare what the report shows: passes, error, angles and chain.
    const ArmSolve fromFirst = endSolve(first, hand), whole = solveArm(kShort, target, hand);
    EXPECT_EQ(fromFirst.passes, whole.passes);
    EXPECT_EQ(fromFirst.error, whole.error);
    EXPECT_EQ(std::memcmp(&fromFirst.wrist.angles, &whole.wrist.angles, sizeof whole.wrist.angles),
              0);
    EXPECT_EQ(std::memcmp(&fromFirst.wrist.chain, &whole.wrist.chain, sizeof whole.wrist.chain), 0);
    const ArmSolve fromSecond = endSolve(second, hand), wholeLong = solveArm(kLong, target, hand);
    EXPECT_EQ(fromSecond.passes, wholeLong.passes);
    EXPECT_EQ(std::memcmp(&fromSecond.wrist.angles, &wholeLong.wrist.angles,
                          sizeof wholeLong.wrist.angles),
              0);
}

TEST(KinematicsModelTest, SlicesSampleWithTheirModelsLengths) {
    const SliceSetup setup = verticalSlice(kLong, 1, Vec3f{1, 0, 0}, 320, 4);
    ASSERT_EQ(sliceSetupError(setup), nullptr);
    EXPECT_EQ(std::memcmp(setup.lengths, kLong.lengths, sizeof setup.lengths), 0);
    ReachSlice slice;
    ASSERT_TRUE(slice.configure(setup));
    slice.compute(slice.cellCount());
    // Each cell is the long arm's solve of its centre: cells 120 to 160 cm out are reached, which
    // arm 1 (95 cm from shoulder to wrist centre) could not reach.
    int reachedFar = 0;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            const CcdOutcome own = solveCcdPasses(kLong, slice.cellCentre(col, row));
            EXPECT_EQ(slice.cell(col, row).reached, own.reached);
            EXPECT_EQ(slice.cell(col, row).passes, own.passes);
            const Vec3f c = slice.cellCentre(col, row);
            const double out = std::hypot(double(c.x), double(c.z) - kLong.lengths[0]);
            if (own.reached && out > 100) {
                ++reachedFar;
            }
        }
    }
    EXPECT_GT(reachedFar, 0);
}

} // namespace
} // namespace tolvane
