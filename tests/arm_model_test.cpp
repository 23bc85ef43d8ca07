// SPDX-License-Identifier: Apache-2.0
// The arm model and the world axes on a real GL context: the drawn chain coincides with the
// forward kinematics of the PA10 for a handful of poses, for either arm, and the world axes
// show arm 1's joint frames.
#include "render/arm_model.hpp"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/arm_solves.hpp"
#include "app/frame_loop.hpp"
#include "app/scene_state.hpp"
#include "kinematics/forward_kinematics.hpp"
#include "tests/render_capture.hpp"
#include "tests/support/gl_window.hpp"

using namespace tolvane;
using test::FbVertex;
using test::Point;
using test::Triad;
using test::triadsOf;

namespace {

class ArmModelTest : public test::SceneTest {
  protected:
    void SetUp() override {
        test::SceneTest::SetUp();
        glDisable(GL_LIGHTING); // feedback then reports colours as set
        glColor3f(1, 1, 1);
    }
    // Work left queued at exit would run during the driver's own teardown; finish it here.
    void TearDown() override { glFinish(); }
};

// Poses with the elbow, wrist centre and end point that the kinematics of the chain gives for
// them (arm base frame, cm).
struct PoseCase {
    const char* name;
    JointAngles angles;
    Point elbow, wrist, end;
};

JointAngles pose(float s1, float s2, float s3, float e1) {
    JointAngles a;
    a[S1] = s1;
    a[S2] = s2;
    a[S3] = s3;
    a[E1] = e1;
    return a;
}

const PoseCase kPoses[] = {
    {"zero pose", pose(0, 0, 0, 0), {0, 0, 76.5f}, {0, 0, 126.5f}, {0, 0, 134.5f}},
    {"S2 = 90", pose(0, 90, 0, 0), {45, 0, 31.5f}, {95, 0, 31.5f}, {103, 0, 31.5f}},
    {"S1 = S2 = 90", pose(90, 90, 0, 0), {0, 45, 31.5f}, {0, 95, 31.5f}, {0, 103, 31.5f}},
    {"E1 = 90", pose(0, 0, 0, 90), {0, 0, 76.5f}, {50, 0, 76.5f}, {58, 0, 76.5f}},
    {"S2 = E1 = 45",
     pose(0, 45, 0, 45),
     {31.82f, 0, 63.32f},
     {81.82f, 0, 63.32f},
     {89.82f, 0, 63.32f}},
};

bool isPink(const FbVertex& v) {
    return std::fabs(v.r - 1) < 1e-3f && std::fabs(v.g - 0.8f) < 1e-3f &&
           std::fabs(v.b - 0.8f) < 1e-3f;
}

// Distance from p to the nearest pink polygon vertex: the wrist body's far cap is centred on the
// wrist centre, and no other pink part comes near it.
float nearestPink(const std::vector<FbVertex>& polys, Point p) {
    float best = 1e30f;
    for (const FbVertex& v : polys) {
        if (isPink(v)) {
            best = std::min(best, test::distance(v, p.x, p.y, p.z));
        }
    }
    return best;
}

std::vector<test::FbPrimitive> captureArm(int arm, float shiftY) {
    glLoadIdentity();
    return test::captureFeedback([&] {
        glPushMatrix();
        glTranslatef(0, shiftY, 0);
        drawArm(copyDrawnScene(scene), arm);
        glPopMatrix();
    });
}

TEST_F(ArmModelTest, EndSphereAndWristSitWhereTheKinematicsPutsThemForEitherArm) {
    JointAngles other = pose(-30, 20, 40, -50);
    for (const PoseCase& c : kPoses) {
        SCOPED_TRACE(c.name);
        struct ArmCase {
            int arm;
            float shiftY;
        };
        // Arm 2 is placed by its caller's translation; any number other than 1 draws arm 2.
        for (ArmCase a : {ArmCase{1, 0}, ArmCase{2, 100}, ArmCase{0, 100}}) {
            SCOPED_TRACE("arm " + std::to_string(a.arm));
            scene.arm1Angles = a.arm == 1 ? c.angles : other;
            scene.arm2Angles = a.arm == 1 ? other : c.angles;
            const auto polys = test::verticesOf(captureArm(a.arm, a.shiftY), GL_POLYGON_TOKEN);
            EXPECT_TRUE(test::coversSphere(polys, c.end.x, c.end.y + a.shiftY, c.end.z, 2));
            EXPECT_LT(nearestPink(polys, {c.wrist.x, c.wrist.y + a.shiftY, c.wrist.z}), 0.01f);
        }
    }
}

TEST_F(ArmModelTest, DrawnArmMatchesTheComputedChainWithEveryJointTurned) {
    const float poses[][7] = {
        {30, 40, -50, 60, 70, -80, 90},
        {-120, -35, 15, -100, -45, 110, -20},
        {175, 89, 91, 5, -175, 45, 0.5f},
    };
    for (const auto& p : poses) {
        JointAngles a;
        for (int k = 0; k < 7; ++k) {
            a[k] = p[k];
        }
        SCOPED_TRACE(testing::PrintToString(p));
        kinematics.ccdAngles = a;
        computeForwardKinematics();
        const Vec4f wrist = kinematics.wristBase;
        const Vec4f end = kinematics.handBase;
        scene.arm2Angles = a;
        const auto polys = test::verticesOf(captureArm(2, 100), GL_POLYGON_TOKEN);
        EXPECT_TRUE(test::coversSphere(polys, end.x, end.y + 100, end.z, 2));
        EXPECT_LT(nearestPink(polys, {wrist.x, wrist.y + 100, wrist.z}), 0.01f);
    }
}

TEST_F(ArmModelTest, BaseFloorAndPedestalStayPutWhateverThePose) {
    scene.arm1Angles = pose(70, -40, 25, 60);
    const auto polys = test::verticesOf(captureArm(1, 0), GL_POLYGON_TOKEN);
    const test::Box all = test::boundsOf(polys);
    // The floor disk, radius 75, is the widest piece (its 30 slices reach +-75 along y).
    EXPECT_NEAR(all.lo[1], -75, 0.01);
    EXPECT_NEAR(all.hi[1], 75, 0.01);
    EXPECT_NEAR(all.lo[2], -0.5, 0.01); // just below the base plane
    // Only the floor lies below the base plane.
    for (const FbVertex& v : polys) {
        if (v.z < -0.25f) {
            ASSERT_NEAR(v.z, -0.5f, 1e-3);
        }
    }
}

TEST_F(ArmModelTest, TurningS1TurnsTheShoulderYokePlates) {
    // The shoulder yoke's plates (10 wide, 2 thick, centred at y = +-8 while S1 = 0) end 5 above
    // the shoulder axis, at z = 36.5, in corners off both axes; the shoulder housing also reaches
    // z = 36.5 but only along its own axis. S1 = 90 turns the plates to x = -+8.
    for (float s1 : {0.0f, 90.0f}) {
        SCOPED_TRACE(s1);
        scene.arm1Angles = pose(s1, 0, 0, 0);
        const auto polys = test::verticesOf(captureArm(1, 0), GL_POLYGON_TOKEN);
        std::vector<FbVertex> corners;
        for (const FbVertex& v : polys) {
            if (std::fabs(v.z - 36.5f) < 0.01f && std::min(std::fabs(v.x), std::fabs(v.y)) > 4) {
                corners.push_back(v);
            }
        }
        const test::Box b = test::boundsOf(corners);
        ASSERT_FALSE(b.empty());
        const float alongX = s1 == 0 ? 5.0f : 9.0f; // half extent along x
        const float alongY = s1 == 0 ? 9.0f : 5.0f; // half extent along y
        EXPECT_NEAR(b.lo[0], -alongX, 0.01);
        EXPECT_NEAR(b.hi[0], alongX, 0.01);
        EXPECT_NEAR(b.lo[1], -alongY, 0.01);
        EXPECT_NEAR(b.hi[1], alongY, 0.01);
    }
}

TEST_F(ArmModelTest, ShowingAxesTurnsLinksToWireFramesAndDropsEndSphereAndToolTip) {
    scene.arm1Angles = kPoses[4].angles;
    const Point end = kPoses[4].end;
    const Point wrist = kPoses[4].wrist;
    for (int showAxes : {0, 1}) {
        SCOPED_TRACE(showAxes);
        scene.showAxes = showAxes;
        const auto prims = captureArm(1, 0);
        const auto polys = test::verticesOf(prims, GL_POLYGON_TOKEN);
        const auto lines = test::verticesOf(prims, GL_LINE_TOKEN);
        EXPECT_LT(nearestPink(polys, wrist), 0.01f); // the pose is the same either way
        if (showAxes) {
            EXPECT_FALSE(test::coversSphere(polys, end.x, end.y, end.z, 2));
            // The wire links reach from the shoulder out to the end point.
            const test::Box b = test::boundsOf(lines);
            EXPECT_LT(b.lo[2], 40);
            EXPECT_NEAR(b.hi[0], end.x, 0.05); // the hand's far cap, on the end point
        } else {
            EXPECT_TRUE(test::coversSphere(polys, end.x, end.y, end.z, 2));
            // The only lines are the tool tip: radius 1, 3 long, starting at the end point.
            ASSERT_FALSE(lines.empty());
            for (const FbVertex& v : lines) {
                EXPECT_LE(test::distance(v, end.x, end.y, end.z), std::hypot(1.0f, 3.0f) + 0.01f);
            }
        }
    }
}

TEST_F(ArmModelTest, WorldAxesShowArm1JointFramesAlongTheChain) {
    for (const PoseCase& c : kPoses) {
        SCOPED_TRACE(c.name);
        scene.arm1Angles = c.angles;
        scene.arm2Angles = pose(10, 20, 30, 40); // never used by the world axes
        glLoadIdentity();
        const auto prims = test::captureFeedback([] { drawWorldAxes(copyDrawnScene(scene)); });
        const std::vector<Triad> triads = triadsOf(prims);
        ASSERT_EQ(triads.size(), 5u);
        const Point origins[5] = {{0, 0, 0}, {0, 0, 31.5f}, c.elbow, c.wrist, c.end};
        const float lengths[5] = {30, 15, 10, 10, 5};
        for (int k = 0; k < 5; ++k) {
            SCOPED_TRACE(k);
            const Triad& t = triads[size_t(k)];
            EXPECT_LT(test::distance(t.origin, origins[k].x, origins[k].y, origins[k].z), 0.01f);
            for (const FbVertex& tip : t.tip) {
                EXPECT_NEAR(test::distance(tip, t.origin.x, t.origin.y, t.origin.z), lengths[k],
                            0.01);
            }
        }
        // The end-point frame's z axis points along the hand, from the wrist centre outwards.
        const Triad& endFrame = triads[4];
        const float s = 5.0f / 8.0f;
        EXPECT_LT(test::distance(endFrame.tip[2], c.end.x + (c.end.x - c.wrist.x) * s,
                                 c.end.y + (c.end.y - c.wrist.y) * s,
                                 c.end.z + (c.end.z - c.wrist.z) * s),
                  0.02f);
        // A sphere of radius 1 marks the end point.
        EXPECT_TRUE(test::coversSphere(test::verticesOf(prims, GL_POLYGON_TOKEN), c.end.x, c.end.y,
                                       c.end.z, 1));
    }
}

TEST_F(ArmModelTest, ArmAndAxesLeaveTheMatrixStackAndMaterialAsFound) {
    scene.arm1Angles = pose(10, 20, 30, 40);
    for (int showAxes : {0, 1}) {
        scene.showAxes = showAxes;
        glLoadIdentity();
        glTranslatef(0, 100, 0);
        float before[16];
        test::readGlMatrix(GL_MODELVIEW_MATRIX, before);
        drawArm(copyDrawnScene(scene), 2);
        drawWorldAxes(copyDrawnScene(scene));
        float after[16];
        test::readGlMatrix(GL_MODELVIEW_MATRIX, after);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(after[i], before[i]) << "element " << i;
        }
        EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
        GLfloat diffuse[4];
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        EXPECT_FLOAT_EQ(diffuse[0] + diffuse[1] + diffuse[2], 3);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

} // namespace
