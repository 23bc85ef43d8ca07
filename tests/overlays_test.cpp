// SPDX-License-Identifier: Apache-2.0
// Markers, chain frames and the transform printout on a real GL context: where each marker
// stands and in which colour, the chain frames through the view matrix, the printout's exact
// text and the state it moves, and a whole frame's pixels.
#include "render/overlays.hpp"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/arm_solves.hpp"
#include "app/frame_loop.hpp"
#include "app/scene_state.hpp"
#include "kinematics/ccd_solver.hpp"
#include "kinematics/forward_kinematics.hpp"
#include "tests/render_capture.hpp"
#include "tests/support/gl_window.hpp"

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Drives the overlay drawing and the transform printout against a live GL context and checks what
// comes out. Drawing cases set fields of the global scene, pass a copyDrawnScene snapshot and a
// view matrix to the draw functions, and compare the captured feedback geometry with expected
// spheres and axis triads. Printout cases work in two steps: printGlTransforms writes the text and
// returns the link frames, then takeTransformPrintout stores them in the scene and clears the
// request. The later cases run whole frames through display(), once nested inside a solve. Scene,
// solver hooks and GL light state outlive a case, so the fixture restores what a case may have
// changed.
class OverlaysTest : public test::SceneTest {
  protected:
    void SetUp() override {
        test::SceneTest::SetUp();
        // Light state the frame loop does not set itself returns to GL's defaults, in case an
        // earlier case of this process changed it for a colour read-back.
        const GLfloat sceneAmbient[4] = {0.2f, 0.2f, 0.2f, 1};
        // lightForColourReadback zeroes this value while litColour counts on 0.2, so without the
        // reset the pixel check could depend on which case ran before it.
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, sceneAmbient);
    }
    void TearDown() override {
        // Replaces the hooks installed by the animated-solve case with default ones, so a later
        // solve in this process does not call countedDisplay.
        setSolverHooks({});
        // Work left queued at exit would run during the driver's own teardown; finish it here.
        glFinish();
    }
};

// Lights the scene so that a lit vertex's colour is its diffuse colour times the cosine between
// its eye-space normal and +z: the pole of a sphere facing the eye then shows the colour itself.
void lightForColourReadback() {
    // GL transforms a light position by the modelview current at the glLightfv call, so the
    // identity has to be loaded first for towardsEye to mean an eye-space direction.
    glLoadIdentity();
    const GLfloat zero[4] = {0, 0, 0, 1};
    const GLfloat one[4] = {1, 1, 1, 1};
    // A w of 0 makes the light directional, so the cosine depends on the normal alone and not on
    // where a sphere stands.
    const GLfloat towardsEye[4] = {0, 0, 1, 0};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, zero);
    glLightfv(GL_LIGHT0, GL_AMBIENT, zero);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, one);
    glLightfv(GL_LIGHT0, GL_POSITION, towardsEye);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_NORMALIZE);
}

// One expected sphere. The centre is in the space of the captured vertices, so a test with a view
// other than the identity must transform it before filling it in.
struct Sphere {
    const char* name;
    Point centre;
    float radius;
    float colour[3];
};

// Checks that the polygons are exactly the given spheres: each present in full at its centre
// with its radius and colour, and no vertex belonging to none of them.
void expectSpheres(const std::vector<FbVertex>& polys, const std::vector<Sphere>& spheres) {
    for (const Sphere& s : spheres) {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(test::coversSphere(polys, s.centre.x, s.centre.y, s.centre.z, s.radius));
        const auto on = test::onSphere(polys, s.centre.x, s.centre.y, s.centre.z, s.radius);
        // The brightest vertex stands in for the pole facing the eye. Under lightForColourReadback
        // a {0.7, 0, 0} sphere gives a sum of 0.7 where the cosine is 1 and 0.35 where it is 0.5,
        // so the maximum carries the unscaled colour.
        const FbVertex* brightest = nullptr;
        for (const FbVertex& v : on) {
            if (brightest == nullptr ||
                v.r + v.g + v.b > brightest->r + brightest->g + brightest->b) {
                brightest = &v;
            }
        }
        // With no vertex on the sphere there is no colour to compare; a missing sphere is left to
        // the coverage check above.
        if (brightest != nullptr) {
            EXPECT_NEAR(brightest->r, s.colour[0], 0.01);
            EXPECT_NEAR(brightest->g, s.colour[1], 0.01);
            EXPECT_NEAR(brightest->b, s.colour[2], 0.01);
        }
    }
    // The reverse direction: a vertex must lie within 0.01 of some sphere's surface, so an extra
    // marker fails even when the expected ones are all there. For a radius of 1.2, a distance of
    // 1.195 is accepted and 1.25 is not. The assertion ends this function at the first stray
    // vertex.
    for (const FbVertex& v : polys) {
        bool known = false;
        for (const Sphere& s : spheres) {
            known = known || std::fabs(test::distance(v, s.centre.x, s.centre.y, s.centre.z) -
                                       s.radius) < 0.01f;
        }
        ASSERT_TRUE(known) << "unexpected geometry at (" << v.x << ", " << v.y << ", " << v.z
                           << ")";
    }
}

const Sphere kEndProxy{"end proxy", {20, 0, 0}, 1.2f, {0.5f, 1, 0.5f}};
const Sphere kTarget1{"arm 1 target", {42, 0, 50}, 1.2f, {1, 1, 0.5f}};
// Arm 2's target is drawn 100 further along y than it is stored, as the moved case below shows:
// {5, 6, 7} in the scene is expected at {5, 106, 7}.
const Sphere kTarget2{"arm 2 target", {42, 100, 50}, 1.2f, {1, 1, 0.5f}};

TEST_F(OverlaysTest, MarkersStandWhereTheSceneSaysInTheirColours) {
    struct MarkerCase {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything and change
        // the global scene directly.
        void (*setUp)();
        std::vector<Sphere> spheres;
    };
    const MarkerCase cases[] = {
        {"start-up state", [] {}, {kEndProxy, kTarget1, kTarget2}},
        {"moved targets and proxy",
         [] {
             scene.endProxy = {-10, 5, 60};
             scene.arm1Target = {10, -20, 30};
             scene.arm2Target = {5, 6, 7};
         },
         {{"end proxy", {-10, 5, 60}, 1.2f, {0.5f, 1, 0.5f}},
          {"arm 1 target", {10, -20, 30}, 1.2f, {1, 1, 0.5f}},
          {"arm 2 target", {5, 106, 7}, 1.2f, {1, 1, 0.5f}}}},
        {"device 1 button 1 held",
         [] { scene.device1Button1Down = 1; },
         {kEndProxy, kTarget1, kTarget2, {"hand direction", {15, 0, 126.5f}, 1, {0.7f, 0, 0}}}},
        {"device 1 button 2 held, tip moved",
         [] {
             // Either button of device 1 brings up the marker. The tip is moved here too, so the
             // sphere has to follow handDirectionTip instead of staying at {15, 0, 126.5}.
             scene.device1Button2Down = 1;
             scene.handDirectionTip = {5, 6, 7, 1};
         },
         {kEndProxy, kTarget1, kTarget2, {"hand direction", {5, 6, 7}, 1, {0.7f, 0, 0}}}},
        {"haptics active",
         [] {
             // Device axes are reordered for drawing: a position (x, y, z) is expected at (-z, -x,
             // y), so {7, 8, 9} appears at {-9, -7, 8}. Device 2 also gets arm 2's offset of 100
             // in y: {1, 2, 3} gives {-3, -1 + 100, 2}.
             scene.hapticsActive = 1;
             scene.device1Position = {7, 8, 9};
             scene.device2Position = {1, 2, 3};
         },
         {kEndProxy,
          kTarget1,
          kTarget2,
          {"device 1", {-9, -7, 8}, 1.5f, {1, 0, 1}},
          {"device 2", {-3, 99, 2}, 1.5f, {0, 1, 1}}}},
        {"device positions without haptics",
         [] {
             // hapticsActive is left as the reset set it, so a stored position by itself must add
             // no sphere; one drawn anyway would fail as unexpected geometry.
             scene.device2Position = {1, 2, 3};
         },
         {kEndProxy, kTarget1, kTarget2}},
    };
    for (const MarkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset must come before setUp, or it would wipe the case's changes; it also keeps one
        // case's flags out of the next. The identity view makes the expected centres plain world
        // coordinates.
        resetSceneState();
        matrixIdentity(scene.viewMatrix);
        c.setUp();
        lightForColourReadback();
        const auto prims =
            test::captureFeedback([] { drawMarkers(copyDrawnScene(scene), scene.viewMatrix); });
        // Just the polygon vertices are compared, so other primitive kinds do not count as stray
        // geometry.
        expectSpheres(test::verticesOf(prims, GL_POLYGON_TOKEN), c.spheres);
    }
}

TEST_F(OverlaysTest, EndPointAxesStandAtTheStoredFrameThroughTheViewMatrix) {
    // View and frame each combine a shift with a turn. These do not commute, so a product taken in
    // the wrong order would move the expected points.
    const Matrix4f view = product(translated(5, -7, 3), turnedZ(30));
    const Matrix4f frame = product(translated(1, 2, 3), turnedZ(90));
    scene.viewMatrix = view;
    scene.glEndPointFrame = frame;
    glLoadIdentity();
    glScalef(3, 3, 3); // whatever the modelview held, the triad is loaded absolutely
    const auto triads = triadsOf(
        test::captureFeedback([] { drawMarkers(copyDrawnScene(scene), scene.viewMatrix); }));
    ASSERT_EQ(triads.size(), 1u);
    // The right operand applies first: the frame places a point in the world, then the view takes
    // it to the eye. The frame's origin at height 3 ends at z = 3 + 3 = 6, as turns about z leave
    // height alone.
    const Matrix4f placed = product(view, frame);
    expectAt(triads[0].origin, apply(placed, {0, 0, 0}), "origin");
    expectAt(triads[0].tip[0], apply(placed, {15, 0, 0}), "x tip");
    expectAt(triads[0].tip[1], apply(placed, {0, 15, 0}), "y tip");
    expectAt(triads[0].tip[2], apply(placed, {0, 0, 15}), "z tip");
}

TEST_F(OverlaysTest, ChainFramesAreSkippedUntilASolveHasComputedThem) {
    matrixIdentity(scene.viewMatrix);
    // Modelview and viewMatrix are both the identity, so the expected positions hold whichever of
    // the two the drawing goes through.
    glLoadIdentity();
    const auto prims =
        test::captureFeedback([] { drawCcdFrames(copyDrawnScene(scene), scene.viewMatrix); });
    const auto triads = triadsOf(prims);
    ASSERT_EQ(triads.size(), 1u); // the world triad only
    expectAt(triads[0].origin, {0, 0, 0}, "world origin");
    expectAt(triads[0].tip[0], {30, 0, 0}, "world x tip");
    const auto polys = test::verticesOf(prims, GL_POLYGON_TOKEN);
    EXPECT_TRUE(test::coversSphere(polys, 0, 0, 0, 2));
    // All polygon vertices must lie on the radius 2 sphere at the origin, so a sphere drawn for a
    // frame not yet computed is caught here even if its triad is missing.
    for (const FbVertex& v : polys) {
        ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        ASSERT_NEAR(test::distance(v, 0, 0, 0), 2, 0.01);
    }
}

TEST_F(OverlaysTest, ChainFramesAreDrawnAtEachComputedFrameThroughTheViewMatrix) {
    const Matrix4f view = product(translated(5, -7, 3), turnedZ(30));
    // The four origins differ and two frames carry a turn, so a swapped pair shows in the origins
    // and a dropped rotation in the axis tips.
    const Matrix4f frames[4] = {
        translated(0, 0, 31.5f), product(translated(0, 0, 76.5f), turnedZ(90)),
        product(translated(10, 20, 30), turnedY(90)), translated(-5, -6, -7)};
    scene.ccdUpperArmFrame = frames[0];
    scene.ccdLowerArmFrame = frames[1];
    scene.ccdWristFrame = frames[2];
    scene.ccdHandFrame = frames[3];
    scene.viewMatrix = view;
    loadRowMajor(view); // as the frame loop leaves it: the camera, published as viewMatrix
    const auto prims =
        test::captureFeedback([] { drawCcdFrames(copyDrawnScene(scene), scene.viewMatrix); });

    const auto triads = triadsOf(prims);
    ASSERT_EQ(triads.size(), 5u);
    expectAt(triads[0].origin, apply(view, {0, 0, 0}), "world origin");
    expectAt(triads[0].tip[1], apply(view, {0, 30, 0}), "world y tip");
    std::vector<Sphere> spheres = {{"origin", apply(view, {0, 0, 0}), 2, {1, 1, 1}}};
    // Triad 0 is the world's, with axes 30 long, so frame k is found at k + 1, in the order upper
    // arm, lower arm, wrist, hand, with axes 5 long.
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const Matrix4f placed = product(view, frames[k]);
        expectAt(triads[size_t(k) + 1].origin, apply(placed, {0, 0, 0}), "frame origin");
        expectAt(triads[size_t(k) + 1].tip[0], apply(placed, {5, 0, 0}), "frame x tip");
        expectAt(triads[size_t(k) + 1].tip[2], apply(placed, {0, 0, 5}), "frame z tip");
        spheres.push_back({"frame sphere", apply(placed, {0, 0, 0}), 2, {1, 1, 1}});
    }
    // Coverage alone is checked: lightForColourReadback was not called, so the colours in the list
    // are not compared.
    for (const Sphere& s : spheres) {
        EXPECT_TRUE(test::coversSphere(test::verticesOf(prims, GL_POLYGON_TOKEN), s.centre.x,
                                       s.centre.y, s.centre.z, 2))
            << s.name;
    }
}

TEST_F(OverlaysTest, MarkersAndChainFramesLeaveMatrixAndMaterialAsFound) {
    scene.viewMatrix = product(translated(0, 0, -200), turnedZ(10));
    scene.ccdUpperArmFrame = translated(0, 0, 31.5f);
    scene.ccdLowerArmFrame = translated(0, 0, 76.5f);
    scene.ccdWristFrame = translated(0, 0, 126.5f);
    scene.ccdHandFrame = translated(0, 0, 134.5f);
    // These two flags bring in the hand direction and device markers, so the state check also
    // covers the code that draws them.
    scene.device1Button1Down = 1;
    scene.hapticsActive = 1;
    loadRowMajor(scene.viewMatrix);
    const test::ModelviewSnapshot before;
    // Both functions run on the same GL state without a reset between them, so the second starts
    // from whatever the first left behind.
    for (void (*draw)(const DrawnScene&, const Matrix4f&) : {drawMarkers, drawCcdFrames}) {
        draw(copyDrawnScene(scene), scene.viewMatrix);
        before.expectUnchanged();
        // With colour tracking off and a white diffuse material, the next object drawn is not
        // tinted by the last marker's colour.
        EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
        test::expectFrontDiffuse(1, 1, 1);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// Runs the printout into the scene's own frames, as the frame loop does, and returns its text.
std::string printTransforms() {
    testing::internal::CaptureStdout();
    // Taking the frames at once is what lets callers read the gl frames, endProxy and arm1Target
    // from the scene as soon as this returns.
    takeTransformPrintout(printGlTransforms(copyDrawnScene(scene)));
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// The upright arm stacks its links along z: the upper arm frame at 31.5, the lower arm 45 above it
// at 76.5, the wrist 50 further at 126.5 and the end point 8 further at 134.5.
const char* const kZeroPosePrintout = "Get Open GL Transform\n"
                                      "Angles:\n"
                                      "[S1=  0.0 S2=  0.0 S3=  0.0] [E1=  0.0 E2=  0.0] "
                                      "[W1=  0.0 W2=  0.0]\n"
                                      "Transform Matrix End Point\n"
                                      "  1.00   0.00   0.00   0.00\n"
                                      "  0.00   1.00   0.00   0.00\n"
                                      "  0.00   0.00   1.00 134.50\n"
                                      "  0.00   0.00   0.00   1.00\n"
                                      "Graphic End point:(xyz) (  0.00    0.00 134.50)\n"
                                      "Graphic Wrist    :(xyz) (  0.00    0.00 126.50)\n"
                                      "Graphic Lower arm:(xyz) (  0.00    0.00  76.50)\n"
                                      "Graphic Upper arm:(xyz) (  0.00    0.00  31.50)\n";

TEST_F(OverlaysTest, ZeroPosePrintoutPrintsTheFramesAndMovesProxyAndTarget) {
    scene.printTransformsRequest = 1;
    scene.arm2Angles[S2] = 50; // arm 2 plays no part
    for (int k = 0; k < 7; ++k) {
        // 9 is not an angle of the zero pose, so finding 0 afterwards proves the pose was written
        // and not merely left alone.
        scene.lastProxyAngles[k] = 9;
    }
    glLoadIdentity();
    // A camera far from the identity: if it leaked into the measured frames, the printed numbers
    // would no longer be the plain link heights.
    gluLookAt(200, 0, 50, 0, 50, 50, 0, 0, 1);
    float before[16];
    test::readGlMatrix(GL_MODELVIEW_MATRIX, before);

    EXPECT_EQ(printTransforms(), kZeroPosePrintout);

    float after[16];
    test::readGlMatrix(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) {
        // Compared without tolerance, because the matrix must come back exactly; undoing the link
        // turns with inverse ones could leave rounding errors.
        EXPECT_EQ(after[i], before[i]) << "modelview element " << i;
    }
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(scene.printTransformsRequest, 0);
    EXPECT_FLOAT_EQ(scene.endProxy.x, 0);
    EXPECT_FLOAT_EQ(scene.endProxy.y, 0);
    EXPECT_FLOAT_EQ(scene.endProxy.z, 134.5f);
    EXPECT_FLOAT_EQ(scene.arm1Target.x, 0);
    EXPECT_FLOAT_EQ(scene.arm1Target.y, 0);
    // The target goes to the wrist, not to the end point where the proxy goes: 134.5 - 8 = 126.5.
    EXPECT_FLOAT_EQ(scene.arm1Target.z, 126.5f);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(scene.lastProxyAngles[k], 0) << "joint " << k;
    }

    // Without motion a second printout says the same and moves nothing further.
    scene.printTransformsRequest = 1;
    EXPECT_EQ(printTransforms(), kZeroPosePrintout);
    EXPECT_FLOAT_EQ(scene.endProxy.z, 134.5f);
    EXPECT_FLOAT_EQ(scene.arm1Target.z, 126.5f);
}

TEST_F(OverlaysTest, PrintoutStoresArm1FramesRowMajorAndSavesThePose) {
    struct PoseCase {
        const char* name;
        float s1, s2, e1;
        Point elbow, wrist, end;
    };
    // In the last case the upper arm leans 45 degrees, so the elbow is at x = 45 * sin 45 = 31.82
    // and z = 31.5 + 31.82 = 63.32. The elbow's 45 brings the total to 90, so the forearm is
    // level: the wrist lies at x = 81.82 and the end at 89.82, both at the same height.
    const PoseCase cases[] = {
        {"S2 = 90", 0, 90, 0, {45, 0, 31.5f}, {95, 0, 31.5f}, {103, 0, 31.5f}},
        {"S1 = S2 = 90", 90, 90, 0, {0, 45, 31.5f}, {0, 95, 31.5f}, {0, 103, 31.5f}},
        {"E1 = 90", 0, 0, 90, {0, 0, 76.5f}, {50, 0, 76.5f}, {58, 0, 76.5f}},
        {"S2 = E1 = 45", 0, 45, 45, {31.82f, 0, 63.32f}, {81.82f, 0, 63.32f}, {89.82f, 0, 63.32f}},
    };
    for (const PoseCase& c : cases) {
        SCOPED_TRACE(c.name);
        resetSceneState();
        scene.arm1Angles[S1] = c.s1;
        scene.arm1Angles[S2] = c.s2;
        scene.arm1Angles[E1] = c.e1;
        scene.arm1Angles[W2] = 33; // turns the hand about its own axis only
        // Arm 2 gets a different pose, so a printout that read its angles would miss the expected
        // points.
        scene.arm2Angles[S1] = 45;
        printTransforms();
        const auto near = [](Vec3f p, Point q) {
            return std::fabs(p.x - q.x) < 0.01f && std::fabs(p.y - q.y) < 0.01f &&
                   std::fabs(p.z - q.z) < 0.01f;
        };
        EXPECT_TRUE(near(scene.endProxy, c.end));
        EXPECT_TRUE(near(scene.arm1Target, c.wrist));
        const Matrix4f& upper = scene.glUpperArmFrame;
        const Matrix4f& lower = scene.glLowerArmFrame;
        // In row-major order the translation is the last entry of the first three rows, at 3, 7
        // and 11. The upper arm turns about its own origin, so that point stays at 31.5 in each
        // pose.
        EXPECT_TRUE(near({upper[3], upper[7], upper[11]}, {0, 0, 31.5f}));
        EXPECT_TRUE(near({lower[3], lower[7], lower[11]}, c.elbow));
        // Row-major: the hand's approach axis, the third column, points from wrist to end.
        const Matrix4f& endFrame = scene.glEndPointFrame;
        // Wrist and end are 8 apart, so dividing by 8 gives a unit vector: for S2 = 90, (103 - 95)
        // / 8 = 1 along x.
        const Point approach = {(c.end.x - c.wrist.x) / 8, (c.end.y - c.wrist.y) / 8,
                                (c.end.z - c.wrist.z) / 8};
        EXPECT_NEAR(endFrame[2], approach.x, 1e-3);
        EXPECT_NEAR(endFrame[6], approach.y, 1e-3);
        EXPECT_NEAR(endFrame[10], approach.z, 1e-3);
        EXPECT_FLOAT_EQ(endFrame[15], 1);
        // Tells the two layouts apart: element 12 belongs to the bottom row here, but in GL's
        // column-major order it would hold the x translation, 103 for S2 = 90.
        EXPECT_FLOAT_EQ(endFrame[12], 0);
        for (int k = 0; k < 7; ++k) {
            EXPECT_EQ(scene.lastProxyAngles[k], scene.arm1Angles[k]) << "joint " << k;
        }
    }
}

// The printout only measures; the viewer takes in exactly the frames it is handed.
TEST_F(OverlaysTest, TakenPrintoutMovesProxyAndTargetToTheFramesItWasHanded) {
    scene.arm1Angles[S2] = 40;
    scene.printTransformsRequest = 1;
    testing::internal::CaptureStdout();
    const LinkFrames measured = printGlTransforms(copyDrawnScene(scene));
    testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(scene.endProxy.x, 20); // the start-up end proxy, not yet moved
    // Measuring leaves the request pending; it is cleared when the frames are taken.
    EXPECT_EQ(scene.printTransformsRequest, 1);
    // The links beyond the shoulder add up to 45 + 50 + 8 = 103, and 103 * sin 40 is about 66.
    EXPECT_GT(frameOrigin(measured.endPoint).x, 50); // S2 = 40 leans the arm along +x

    // Frames unlike the measured ones, so the checks below fail if taking measures again instead
    // of using its argument.
    LinkFrames handed;
    handed.upperArm = translated(1, 2, 3);
    handed.lowerArm = translated(4, 5, 6);
    handed.wrist = product(translated(7, 8, 9), turnedZ(90));
    handed.endPoint = product(translated(-10, 11, 12), turnedY(90));
    takeTransformPrintout(handed);
    EXPECT_EQ(scene.printTransformsRequest, 0);
    EXPECT_FLOAT_EQ(scene.endProxy.x, -10);
    EXPECT_FLOAT_EQ(scene.endProxy.y, 11);
    EXPECT_FLOAT_EQ(scene.endProxy.z, 12);
    EXPECT_FLOAT_EQ(scene.arm1Target.x, 7);
    EXPECT_FLOAT_EQ(scene.arm1Target.y, 8);
    EXPECT_FLOAT_EQ(scene.arm1Target.z, 9);
    const Matrix4f* stored[4] = {&scene.glUpperArmFrame, &scene.glLowerArmFrame,
                                 &scene.glWristFrame, &scene.glEndPointFrame};
    const Matrix4f* given[4] = {&handed.upperArm, &handed.lowerArm, &handed.wrist,
                                &handed.endPoint};
    for (int f = 0; f < 4; ++f) {
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ((*stored[f])[i], (*given[f])[i]) << "frame " << f << " [" << i << "]";
        }
    }
    // The handed frames do not describe this pose, so the saved 40 has to come from
    // scene.arm1Angles.
    EXPECT_EQ(scene.lastProxyAngles[S2], 40);
}

TEST_F(OverlaysTest, PrintedFramesEqualTheComputedChainFrames) {
    // No joint is zero and the signs are mixed, so a wrong axis, sign or order in either chain
    // changes the frames.
    const float angles[7] = {-25, 60, 35, -70, 110, 40, -150};
    for (int k = 0; k < 7; ++k) {
        scene.arm1Angles[k] = angles[k];
        // The printout reads the scene's angles and the solver's chain reads ccdAngles, so both
        // need the same pose for the frames to agree.
        kinematics.ccdAngles[k] = angles[k];
    }
    computeForwardKinematics();
    printTransforms();
    const Matrix4f* printed[4] = {&scene.glUpperArmFrame, &scene.glLowerArmFrame,
                                  &scene.glWristFrame, &scene.glEndPointFrame};
    const Matrix4f* computed[4] = {&scene.ccdUpperArmFrame, &scene.ccdLowerArmFrame,
                                   &scene.ccdWristFrame, &scene.ccdHandFrame};
    for (int f = 0; f < 4; ++f) {
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR((*printed[f])[i], (*computed[f])[i], 1e-3)
                << "frame " << f << " [" << i << "]";
        }
    }
}

TEST_F(OverlaysTest, PrintoutAnglesLineShowsEachJointOfArm1) {
    // Seven different values expose a swapped joint. Each is printed with one decimal and padded
    // to five characters: 5 becomes "  5.0", while -20.5 fills the width.
    const float angles[7] = {10, -20.5f, 30, 45, 5, -60, 90.3f};
    for (int k = 0; k < 7; ++k) {
        scene.arm1Angles[k] = angles[k];
    }
    const std::string text = printTransforms();
    EXPECT_NE(text.find("Angles:\n[S1= 10.0 S2=-20.5 S3= 30.0] [E1= 45.0 E2=  5.0] "
                        "[W1=-60.0 W2= 90.3]\n"),
              std::string::npos)
        << text;
}

int redraws = 0;
// Solver hooks are plain function pointers, hence the global counter. Calling the real display()
// lets a nested frame see the pending request.
void countedDisplay() {
    ++redraws;
    display();
}

TEST_F(OverlaysTest, OneRequestPrintsOnceEvenAcrossTheFramesOfAnAnimatedSolve) {
    setSolverHooks({countedDisplay, nullptr});
    redraws = 0;
    scene.printTransformsRequest = 1;
    testing::internal::CaptureStdout();
    solveArm(1, 1);
    std::fflush(stdout);
    const std::string text = testing::internal::GetCapturedStdout();
    // With fewer than two redraws a single printout would prove nothing about a request being
    // repeated, so the test stops here.
    ASSERT_GT(redraws, 1) << "the solve drew no nested frames";
    size_t count = 0;
    // The heading occurs once in a printout, so counting headings counts printouts.
    for (size_t at = text.find("Get Open GL Transform"); at != std::string::npos;
         at = text.find("Get Open GL Transform", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 1u) << text;
    EXPECT_EQ(scene.printTransformsRequest, 0);
}

// The colour a sphere point of diffuse colour `c` and unit normal `n` takes under the frame
// loop's light (ambient (0.1, 0.1, 0.3), diffuse (0.8, 0.8, 1), from (0.5, 0.5, 1)) with the
// default scene ambient 0.2 and material ambient 0.2.
void litColour(const float c[3], const double n[3], double out[3]) {
    const double len = std::sqrt(0.25 + 0.25 + 1.0);
    const double l[3] = {0.5 / len, 0.5 / len, 1 / len};
    // A surface turned away from the light gets no diffuse part; without the limit at 0 it would
    // be darkened below the ambient level.
    const double cosine = std::max(0.0, n[0] * l[0] + n[1] * l[1] + n[2] * l[2]);
    const double lightAmbient[3] = {0.1, 0.1, 0.3};
    const double lightDiffuse[3] = {0.8, 0.8, 1.0};
    for (int k = 0; k < 3; ++k) {
        // For a target colour of {1, 1, 0.5} facing the light squarely, red is 0.04 + 0.02 + 0.8 =
        // 0.86 and blue is 0.04 + 0.06 + 0.5 = 0.6. Sums above 1 are cut off, as GL does.
        out[k] = std::min(1.0, 0.2 * 0.2 + lightAmbient[k] * 0.2 + lightDiffuse[k] * c[k] * cosine);
    }
}

TEST_F(OverlaysTest, TargetSpheresShowLitWhereTheDefaultTargetsProject) {
    display();
    glReadBuffer(GL_BACK);
    GLdouble model[16], proj[16];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // gluProject takes column-major matrices while viewMatrix is row-major, so this
            // transposes: the x translation at viewMatrix[3] goes to model[12].
            model[4 * j + i] = scene.viewMatrix[4 * i + j];
        }
    }
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (const Sphere& target : {kTarget1, kTarget2}) {
        SCOPED_TRACE(target.name);
        GLdouble wx, wy, wz;
        ASSERT_TRUE(gluProject(target.centre.x, target.centre.y, target.centre.z, model, proj,
                               viewport, &wx, &wy, &wz));
        // Truncation picks the pixel containing the projected centre, and the 0.5 added below
        // returns to that pixel's middle: 312.8 gives pixel 312 with its centre at 312.5.
        // gluProject and glReadPixels both count y from the bottom, so no flip is needed.
        const GLint px = GLint(wx), py = GLint(wy);
        unsigned char rgb[3] = {0, 0, 0};
        glReadPixels(px, py, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        // The sphere is a few pixels across, so the normal is taken where the ray through the
        // centre of that pixel meets the sphere.
        double n[3];
        ASSERT_TRUE(sphereNormalSeenAt(px + 0.5, py + 0.5, model, proj, viewport, target.centre,
                                       target.radius, n))
            << "the pixel's ray misses the sphere";
        double want[3];
        litColour(target.colour, n, want);
        for (int k = 0; k < 3; ++k) {
            // The tolerance of 0.03 is about 7 of the 255 colour levels, wider than the rounding
            // to 8 bits.
            EXPECT_NEAR(rgb[k] / 255.0, want[k], 0.03) << "channel " << k;
        }
    }
}

TEST_F(OverlaysTest, FrameWithEveryDisplaySettingOnRaisesNoGlError) {
    for (int view = 0; view < 3; ++view) {
        SCOPED_TRACE(view);
        resetSceneState();
        scene.viewDirection = view;
        scene.showModel = 1;
        scene.showAxes = 1;
        scene.showCcdAxes = 1;
        scene.printTransformsRequest = 1;
        scene.device1Button1Down = 1;
        scene.device1Button2Down = 1;
        // With all four chain frames filled in, drawCcdFrames has frames to draw instead of
        // skipping them.
        scene.ccdUpperArmFrame = translated(0, 0, 31.5f);
        scene.ccdLowerArmFrame = translated(0, 0, 76.5f);
        scene.ccdWristFrame = translated(0, 0, 126.5f);
        scene.ccdHandFrame = translated(0, 0, 134.5f);
        // The printout is captured just to keep it out of the test log; its text is checked in
        // other cases.
        testing::internal::CaptureStdout();
        display();
        std::fflush(stdout);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(scene.printTransformsRequest, 0);
        // Shows that the printout ran inside display() and that its frames leave out the camera:
        // the zero pose puts the end point at 134.5 in all three views.
        EXPECT_FLOAT_EQ(scene.glEndPointFrame[11], 134.5f);
    }
}

} // namespace
