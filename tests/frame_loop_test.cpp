// SPDX-License-Identifier: Apache-2.0
// The frame loop on a real GL context: matrices left behind, the published view, the projection.
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>

#include "app/frame_loop.hpp"
#include "app/scene_state.hpp"
#include "tests/support/gl_window.hpp"

using namespace tolvane;

namespace {

// Drives display() and reshape() in a real GL window and compares the matrices they leave with
// ones worked out here in double precision. The tests set camera fields of the global scene, draw
// a frame, then read scene.viewMatrix or GL's own state. The small vector helpers serve
// expectedLookAt, which supplies the wanted view without calling GL.
struct V3 {
    double x, y, z;
};
V3 sub(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// The vector must not be zero, or the division yields NaN.
V3 unit(V3 a) {
    double n = std::sqrt(dot(a, a));
    return {a.x / n, a.y / n, a.z / n};
}

// The row-major look-at transform for eye, centre and up, built from its definition.
void expectedLookAt(V3 eye, V3 centre, V3 up, double out[16]) {
    V3 f = unit(sub(centre, eye));
    // The side vector needs scaling because up need not be perpendicular to the view; u is then
    // already of unit length. Up must not be parallel to f.
    V3 s = unit(cross(f, up));
    V3 u = cross(s, f);
    // The last column moves the eye to the origin, and the third row is negated because a GL
    // camera looks down -z. For the eye (0, 0, 250), s is (1, 0, 0) and the last column is about
    // 0, -60.6, -242.5.
    const double rows[16] = {s.x,  s.y,  s.z,  -dot(s, eye), u.x, u.y, u.z, -dot(u, eye),
                             -f.x, -f.y, -f.z, dot(f, eye),  0,   0,   0,   1};
    for (int i = 0; i < 16; ++i) {
        out[i] = rows[i];
    }
}

class FrameLoopTest : public test::SceneTest {};

struct ViewCase {
    int viewDirection;
    V3 eye;
    V3 up;
};

TEST_F(FrameLoopTest, PublishesTheLookAtOfEachViewDirectionRowMajor) {
    const ViewCase cases[] = {
        {0, {0, 0, 250}, {0, 1, 0}},
        {1, {200, 0, 50}, {0, 0, 1}},
        {2, {0, 200, 50}, {1, 0, 0}},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.viewDirection);
        scene.viewDirection = c.viewDirection;
        display();
        double want[16];
        expectedLookAt(c.eye, {0, 50, 50}, c.up, want);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(scene.viewMatrix[i], want[i], 1e-3) << "element " << i;
        }
        float mv[16];
        test::readGlMatrix(GL_MODELVIEW_MATRIX, mv);
        for (int i = 0; i < 16; ++i) {
            // Every fifth element is on the diagonal, so the frame must end with the identity as
            // modelview.
            EXPECT_FLOAT_EQ(mv[i], i % 5 == 0 ? 1.0f : 0.0f) << "modelview element " << i;
        }
    }
}

TEST_F(FrameLoopTest, OrbitValuesMoveTheEyeAroundTheOrbitCentre) {
    scene.cameraDistance = 150;
    scene.cameraElevation = 0.4;
    scene.cameraAzimuth = -1.1;
    display();
    const double d = 150, e = 0.4, a = -1.1;
    double want[16];
    // Angles are in radians. The eye circles (0, 0, 50) but looks at (0, 50, 50); here it stands
    // near (62.7, -123.1, 108.4).
    expectedLookAt(
        {d * std::cos(e) * std::cos(a), d * std::cos(e) * std::sin(a), d * std::sin(e) + 50},
        {0, 50, 50}, {0, 0, 1}, want);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(scene.viewMatrix[i], want[i], 1e-3) << "element " << i;
    }
}

TEST_F(FrameLoopTest, UnknownViewDirectionAppliesNoCamera) {
    // 7 is outside the three directions tested above, so the published view must be the identity.
    scene.viewDirection = 7;
    display();
    for (int i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(scene.viewMatrix[i], i % 5 == 0 ? 1.0f : 0.0f);
    }
}

TEST_F(FrameLoopTest, ReshapeSetsThe65DegreePerspective) {
    reshape(800, 600);
    float p[16];
    test::readGlMatrix(GL_PROJECTION_MATRIX, p);
    const double f = 1.0 / std::tan(32.5 * M_PI / 180.0);
    const double n = 3.0, fa = 800.0;
    // Column-major, as GL returns it. The vertical scale is 1 / tan 32.5 = 1.570, and dividing by
    // the 4:3 aspect gives 1.177 across.
    const double want[16] = {
        f / (800.0 / 600.0),   0, 0, 0, 0, f, 0, 0, 0, 0, (fa + n) / (n - fa), -1, 0, 0,
        2 * fa * n / (n - fa), 0};
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(p[i], want[i], 1e-5) << "element " << i;
    }
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
}

TEST_F(FrameLoopTest, ZeroHeightWindowKeepsMatricesFinite) {
    // A height of zero would make the aspect ratio a division by zero, which could spread
    // infinities or NaN into the matrix.
    reshape(800, 0);
    display();
    float p[16];
    test::readGlMatrix(GL_PROJECTION_MATRIX, p);
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(std::isfinite(p[i])) << "projection element " << i;
        EXPECT_TRUE(std::isfinite(scene.viewMatrix[i])) << "view element " << i;
    }
}

TEST_F(FrameLoopTest, FrameLeavesNoGlErrorAndClearsToTheBackground) {
    scene.showModel = 0;
    display();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // Swapping copies the back buffer to the window; the back buffer keeps the frame.
    display();
    glReadBuffer(GL_BACK);
    unsigned char px[3] = {0, 0, 0};
    glReadPixels(2, 2, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    // 0.1 * 255 is 25.5, which may be stored as 25 or 26, hence the tolerance of one.
    EXPECT_NEAR(px[0], 26, 1); // 0.1 * 255
    EXPECT_NEAR(px[1], 26, 1);
    EXPECT_NEAR(px[2], 51, 1); // 0.2 * 255
}

TEST_F(FrameLoopTest, WithoutHapticsContinuousTrackingLeavesTheTargets) {
    scene.continuousTracking = 1;
    // A device position unlike the targets would show up in them if the frame copied it.
    scene.device1Position = {1, 2, 3};
    display();
    EXPECT_FLOAT_EQ(scene.arm1Target.x, 42);
    EXPECT_FLOAT_EQ(scene.arm1Target.z, 50);
    EXPECT_FLOAT_EQ(scene.arm2Target.x, 42);
}

} // namespace
