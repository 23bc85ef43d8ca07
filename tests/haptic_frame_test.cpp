// SPDX-License-Identifier: Apache-2.0
// The haptic frame on a real GL context: readouts and their rotation layout, the copy for a
// missing second device, the call order of each device's frame, and the empty touch shapes.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame_loop.hpp"
#include "haptics/haptic_frame.hpp"
#include "tests/support/gl_window.hpp"
#include "tests/support/haptic_scene_test.hpp"
#include "tests/support/haptic_sim.hpp"

using namespace tolvane;

namespace {

// Context handles and shape ids differ between sessions, so the expected call strings splice in
// their decimal text at run time.
std::string n(unsigned long v) {
    return std::to_string(v);
}

class HapticFrameTest : public test::HapticSceneTest {
  protected:
    // The depth function is GL state that outlives a test, and the touch shape test leaves it at
    // GL_ALWAYS. It goes back to GL's default here, before the base class tears down the rest.
    void TearDown() override {
        glDepthFunc(GL_LESS);
        test::HapticSceneTest::TearDown();
    }
};

// Both transforms are in OpenGL element order, column by column. The first column here is (0, 1,
// 0), so x turns onto y; in kShifted the translation 5, 6, 7 sits in elements 12 to 14.
const double kTurnZ[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const double kShifted[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};

struct RotationCase {
    const char* name;
    const double* transform;
    // The transpose of the transform's 3 x 3 block, with the translation dropped. For kTurnZ, the
    // 1 at element 1 moves to element 4 and the -1 at element 4 moves to element 1.
    double rotation[16];         // device 1's row-major rotation
    // Device 1's rotation with its diagonal set to ones. For the quarter turn, elements 0 and 5
    // become 1 while -1 and 1 stay beside them, so the result is no longer a rotation.
    double mirroredRotation[16]; // device 2's without a second device
};

TEST_F(HapticFrameTest, RotationLayoutAndTheCopyForAMissingSecondDevice) {
    const RotationCase cases[] = {
        {"translation only",
         kShifted,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"quarter turn about z",
         kTurnZ,
         {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
         {1, -1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    ASSERT_EQ(test::startWith(true, false), 1);
    // Both cases run in one session, so the second also shows that a frame replaces the earlier
    // readings: element 0 of device 1's rotation goes from 1 to 0.
    for (const RotationCase& c : cases) {
        SCOPED_TRACE(c.name);
        devsim::setDeviceTransform(kDevice1Name, c.transform);
        devsim::setReportedPosition(kDevice1Name, 1.5, -2.5, 3.5);
        devsim::setProxyPosition(kDevice1Name, 4, 5, 6);
        hapticFrame();
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(scene.device1Rotation[i], c.rotation[i]) << "device 1 element " << i;
            EXPECT_EQ(scene.device2Rotation[i], c.mirroredRotation[i]) << "device 2 element " << i;
        }
        EXPECT_EQ(scene.device1Position.x, 1.5);
        EXPECT_EQ(scene.device1Position.y, -2.5);
        EXPECT_EQ(scene.device1Position.z, 3.5);
        EXPECT_EQ(scene.device2Position.x, 1.5);
        EXPECT_EQ(scene.device2Position.y, -2.5);
        EXPECT_EQ(scene.device2Position.z, 3.5);
        EXPECT_EQ(hapticSession.proxy1Position.y, 5);
        EXPECT_EQ(hapticSession.proxy2Position.x, 4);
        EXPECT_EQ(hapticSession.proxy2Position.z, 6);
    }
}

TEST_F(HapticFrameTest, SecondDeviceIsReadFromItsOwnContext) {
    ASSERT_EQ(test::startWith(true, true), 1);
    // The two devices differ in every value checked, in sign for the positions, so a reading taken
    // from the wrong context cannot pass.
    devsim::setReportedPosition(kDevice1Name, 1, 2, 3);
    devsim::setProxyPosition(kDevice1Name, 4, 5, 6);
    devsim::setDeviceTransform(kDevice1Name, kShifted);
    devsim::setReportedPosition(kDevice2Name, -7, -8, -9);
    devsim::setProxyPosition(kDevice2Name, -1, -2, -3);
    devsim::setDeviceTransform(kDevice2Name, kTurnZ);
    hapticFrame();
    EXPECT_EQ(scene.device2Position.x, -7);
    EXPECT_EQ(scene.device2Position.y, -8);
    EXPECT_EQ(scene.device2Position.z, -9);
    EXPECT_EQ(hapticSession.proxy2Position.x, -1);
    EXPECT_EQ(hapticSession.proxy2Position.z, -3);
    EXPECT_EQ(scene.device2Rotation[0], 0); // no diagonal of ones
    EXPECT_EQ(scene.device2Rotation[1], -1);
    EXPECT_EQ(scene.device2Rotation[4], 1);
    EXPECT_EQ(scene.device1Position.x, 1);
    EXPECT_EQ(scene.device1Rotation[0], 1);
    EXPECT_EQ(hapticSession.proxy1Position.x, 4);
}

// One device's frame as the library sees it.
std::vector<std::string> deviceFrame(HlContext context, HlId shape) {
    // The three readouts come before hlBeginFrame. The context is selected again after
    // hlCheckEvents because a button callback may leave none current, and hlEndFrame has to close
    // this device's frame.
    return {"hlMakeCurrent(" + n(context) + ")",
            "hlGetDoublev(HL_DEVICE_POSITION)",
            "hlGetDoublev(HL_PROXY_POSITION)",
            "hlGetDoublev(HL_DEVICE_TRANSFORM)",
            "hlBeginFrame",
            "hlBeginShape(HL_SHAPE_DEPTH_BUFFER, " + n(shape) + ")",
            "hlMaterialf(HL_FRONT_AND_BACK, HL_STIFFNESS, 0.4)",
            "hlMaterialf(HL_FRONT, HL_STATIC_FRICTION, 0.2)",
            "hlMaterialf(HL_FRONT, HL_DYNAMIC_FRICTION, 0.2)",
            "hlEndShape",
            "hlCheckEvents",
            "hlMakeCurrent(" + n(context) + ")",
            "hlEndFrame"};
}

TEST_F(HapticFrameTest, EachDeviceIsReadBeforeItsFrameAndNoContextIsLeftCurrent) {
    ASSERT_EQ(test::startWith(true, true), 1);
    const HapticSession& s = hapticSession;
    // Recording starts after startWith, so the calls that create contexts and shapes stay out of
    // the comparison.
    devsim::recordCalls(true);
    hapticFrame();
    std::vector<std::string> want = deviceFrame(s.hapticContext1, s.hapticShape1);
    // Device 2's 13 calls follow device 1's directly, with no clearing of the context in between.
    // With the final hlMakeCurrent(0) the list has 27 entries, and an extra or reordered call
    // fails the test.
    for (const std::string& call : deviceFrame(s.hapticContext2, s.hapticShape2)) {
        want.push_back(call);
    }
    want.push_back("hlMakeCurrent(0)");
    EXPECT_EQ(devsim::recordedCalls(), want);
    EXPECT_EQ(devsim::currentContext(), 0u);
    float v = 0;
    ASSERT_TRUE(devsim::shapeMaterial(s.hapticShape2, HL_FRONT_AND_BACK, HL_STIFFNESS, v));
    EXPECT_FLOAT_EQ(v, 0.4f);
    ASSERT_TRUE(devsim::shapeMaterial(s.hapticShape2, HL_FRONT, HL_DYNAMIC_FRICTION, v));
    EXPECT_FLOAT_EQ(v, 0.2f);

    // Without a second device, selecting its (absent) context ends the library's part.
    test::resetHaptics();
    ASSERT_EQ(test::startWith(true, false), 1);
    devsim::recordCalls(true);
    hapticFrame();
    // Built again from the session, since the restart may hand out other handles. One device gives
    // 13 calls and the closing one.
    want = deviceFrame(hapticSession.hapticContext1, hapticSession.hapticShape1);
    want.push_back("hlMakeCurrent(0)");
    EXPECT_EQ(devsim::recordedCalls(), want);
}

TEST_F(HapticFrameTest, ButtonEventsFireInsideTheFrame) {
    ASSERT_EQ(test::startWith(true, true), 1);
    // Different buttons are pressed on the two devices, so a mix-up of device or button would
    // show.
    devsim::pressButton(kDevice1Name, 2);
    devsim::pressButton(kDevice2Name, 1);
    hapticFrame();
    EXPECT_EQ(scene.device1Button2Down, 1);
    EXPECT_EQ(hapticSession.device2Button1Down, 1);
    devsim::releaseButton(kDevice1Name, 2);
    hapticFrame();
    EXPECT_EQ(scene.device1Button2Down, 0);
    // A button stays down until its release arrives: device 2 had no new event in this frame and
    // still reads 1.
    EXPECT_EQ(hapticSession.device2Button1Down, 1);
}

// The haptic layer hands its readings back; only the viewer puts them into the scene.
TEST_F(HapticFrameTest, ReadingsAreReturnedAndTakenIntoTheSceneByTheViewer) {
    ASSERT_EQ(test::startWith(true, true), 1);
    devsim::setReportedPosition(kDevice1Name, 1, 2, 3);
    devsim::setDeviceTransform(kDevice1Name, kTurnZ);
    devsim::setReportedPosition(kDevice2Name, -7, -8, -9);
    devsim::pressButton(kDevice1Name, 1);
    const HapticReadings r = readHapticFrame();
    EXPECT_EQ(r.device1Position.y, 2);
    EXPECT_EQ(r.device2Position.z, -9);
    // kTurnZ holds 1 at this element, so -1 shows that the readings are already row-major when
    // they are handed back; the viewer need not transpose them.
    EXPECT_EQ(r.device1Rotation[1], -1);
    EXPECT_EQ(r.device1Button1Down, 1);
    EXPECT_EQ(r.device1Button2Down, 0);
    EXPECT_EQ(scene.device1Position.y, 0); // read, not yet taken in
    EXPECT_EQ(scene.device1Button1Down, 0);

    takeHapticReadings(r);
    EXPECT_EQ(scene.device1Position.x, 1);
    EXPECT_EQ(scene.device1Position.y, 2);
    EXPECT_EQ(scene.device1Position.z, 3);
    EXPECT_EQ(scene.device2Position.x, -7);
    EXPECT_EQ(scene.device2Position.z, -9);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(scene.device1Rotation[i], r.device1Rotation[i]) << "device 1 element " << i;
        EXPECT_EQ(scene.device2Rotation[i], r.device2Rotation[i]) << "device 2 element " << i;
    }
    EXPECT_EQ(scene.device1Button1Down, 1);
    EXPECT_EQ(scene.device1Button2Down, 0);
}

// Pixels of the viewport whose depth is nearer than the far plane.
long coveredPixels() {
    // Sized for an 800 x 600 window, one float per pixel; a change of the window size must be
    // followed here and in the read below.
    std::vector<GLfloat> depth(800 * 600);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 800, 600, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    long covered = 0;
    for (GLfloat z : depth) {
        // The comparison is strict, so a pixel still at the cleared depth of 1.0 does not count.
        covered += z < 1.0f ? 1 : 0;
    }
    return covered;
}

TEST_F(HapticFrameTest, TouchShapesHoldNothingWhateverTheDepthBufferHeld) {
    ASSERT_EQ(test::startWith(true, true), 1);
    devsim::captureShapeDepth(true);

    // A scene already in the depth buffer: a quad over the left half of the window.
    glClearDepth(1.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // The quad is written whatever depth is stored. The setting is still in force when hapticFrame
    // starts.
    glDepthFunc(GL_ALWAYS);
    // With an identity projection and modelview, x from -1 to 0 covers the left 400 columns and z
    // = 0 lands at depth 0.5, nearer than the cleared 1.0. The push and pop give the previous
    // projection back before the haptic frame.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glBegin(GL_QUADS);
    glVertex3f(-1, -1, 0);
    glVertex3f(0, -1, 0);
    glVertex3f(0, 1, 0);
    glVertex3f(-1, 1, 0);
    glEnd();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Proves that the buffer held something first; without it the zeros below would show nothing.
    // The tolerance of 600 is one column of pixels along the quad's edge.
    ASSERT_NEAR(coveredPixels(), 400 * 600, 600);

    hapticFrame();
    EXPECT_EQ(devsim::shapeCoverage(hapticSession.hapticShape1), 0);
    EXPECT_EQ(devsim::shapeCoverage(hapticSession.hapticShape2), 0);
    // The quad's depth is gone too: a haptic frame empties the depth buffer, so a scene that needs
    // its depth must be drawn after it.
    EXPECT_EQ(coveredPixels(), 0);
}

} // namespace
