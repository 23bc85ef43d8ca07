// SPDX-License-Identifier: Apache-2.0
// The frame loop: display() is both GLUT's display and idle callback, so the scene is redrawn
// continuously and no input handler has to post a redisplay. Its pieces (clear, scene, present)
// are the frame of every front end.
#include "app/frame_loop.hpp"

#include <GL/glut.h>

#include <algorithm>
#include <cmath>

#include "app/arm_solves.hpp"
#include "app/scene_state.hpp"
#include "app/viewer.hpp"
#include "haptics/haptic_frame.hpp"
#include "haptics/workspace_fit.hpp"
#include "kinematics/arm_geometry.hpp"
#include "kinematics/ccd_solver.hpp"
#include "kinematics/forward_kinematics.hpp"
#include "render/arm_model.hpp"
#include "render/overlays.hpp"

namespace tolvane {

namespace {

FrameObserver frameObserver = nullptr;

const GLfloat lightAmbient[4] = {0.1f, 0.1f, 0.3f, 1.0f};
const GLfloat lightDiffuse[4] = {0.8f, 0.8f, 1.0f, 1.0f};
const GLfloat lightPosition[4] = {0.5f, 0.5f, 1.0f, 0.0f}; // directional, world coordinates

// The orbiting camera: the eye circles (0, 0, 50) while it looks at (0, 50, 50), midway
// between the two arm bases. Any other viewDirection applies no camera transform.
void placeCamera(void*) {
    const double d = scene.cameraDistance;
    const double e = scene.cameraElevation;
    const double a = scene.cameraAzimuth;
    switch (scene.viewDirection) {
    case 0: // Y up
        gluLookAt(d * std::cos(e) * std::sin(a), d * std::sin(e),
                  d * std::cos(e) * std::cos(a) + 50, 0, 50, 50, 0, 1, 0);
        break;
    case 1: // Z up
        gluLookAt(d * std::cos(e) * std::cos(a), d * std::cos(e) * std::sin(a),
                  d * std::sin(e) + 50, 0, 50, 50, 0, 0, 1);
        break;
    case 2: // X up
        gluLookAt(d * std::sin(e), d * std::cos(e) * std::cos(a),
                  d * std::cos(e) * std::sin(a) + 50, 0, 50, 50, 1, 0, 0);
        break;
    default:
        break;
    }
}

} // namespace

void display() {
    // A quit signal is taken here, between frames and between animated solver passes.
    exitIfSignalled();
    updateFrame();
    const DrawnScene drawn = copyDrawnScene(scene);
    clearFrame();
    takeDrawnFrame(drawScene(drawn, CameraPlacement{placeCamera, nullptr}));
    presentFrame();
}

void updateFrame() {
    if (scene.hapticsActive > 0) {
        updateTracking();
    }
}

void clearFrame() {
    glClearDepth(1.0);
    glClearColor(0.1f, 0.1f, 0.2f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

DrawnScene copyDrawnScene(const SceneState& state) {
    DrawnScene d;
    d.model = state.showModel != 0;
    d.axes = state.showAxes != 0;
    d.chainFrames = state.showCcdAxes != 0;
    d.printout = state.printTransformsRequest != 0;
    d.handTip = state.device1Button1Down != 0 || state.device1Button2Down != 0;
    d.stylusMarkers = state.hapticsActive > 0;
    d.arm1Angles = state.arm1Angles;
    d.arm2Angles = state.arm2Angles;
    for (int i = 0; i < 4; ++i) {
        d.linkLengths[i] = state.linkLengths[i];
    }
    d.arm1Target = state.arm1Target;
    d.arm2Target = state.arm2Target;
    d.endProxy = state.endProxy;
    d.handDirectionTip = state.handDirectionTip;
    // Device 1 in arm 1's base frame, device 2 shifted to arm 2's base.
    const Vec3d& d1 = state.device1Position;
    const Vec3d& d2 = state.device2Position;
    d.stylus1Marker = stylusTarget(d1);
    d.stylus2Marker = {float(-d2.z), float(kArm2Model.base.y - d2.x), float(d2.y)};
    d.endPointFrame = state.glEndPointFrame;
    d.chain[0] = state.ccdUpperArmFrame;
    d.chain[1] = state.ccdLowerArmFrame;
    d.chain[2] = state.ccdWristFrame;
    d.chain[3] = state.ccdHandFrame;
    return d;
}

Vec3f stylusTarget(const Vec3d& device) {
    return {float(-device.z), float(-device.x), float(device.y)};
}

DrawnFrame drawScene(const DrawnScene& view, const CameraPlacement& camera) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient);

    glPushMatrix();
    glLoadIdentity();
    camera.apply(camera.context);
    glEnable(GL_NORMALIZE);
    glLightfv(GL_LIGHT0, GL_POSITION, lightPosition); // after the camera: fixed in the world
    DrawnFrame drawn;
    drawn.viewMatrix = readModelview();
    glMatrixMode(GL_MODELVIEW);

    drawMarkers(view, drawn.viewMatrix);
    if (view.model) {
        drawArm(view, 1);
        glPushMatrix();
        const Vec3f& base2 = kArm2Model.base;
        glTranslatef(base2.x, base2.y, base2.z);
        drawArm(view, 2);
        glPopMatrix();
    }
    if (view.axes) {
        drawWorldAxes(view);
    }
    if (view.chainFrames) {
        drawCcdFrames(view, drawn.viewMatrix);
    }
    drawn.printout = view.printout;
    if (drawn.printout) {
        drawn.linkFrames = printGlTransforms(view);
    }
    glPopMatrix();
    return drawn;
}

void takeDrawnFrame(const DrawnFrame& drawn) {
    scene.viewMatrix = drawn.viewMatrix;
    if (drawn.printout) {
        takeTransformPrintout(drawn.linkFrames);
    }
    checkEulerRoundTrip();
}

void takeTransformPrintout(const LinkFrames& frames) {
    scene.printTransformsRequest = 0;
    scene.glUpperArmFrame = frames.upperArm;
    scene.glLowerArmFrame = frames.lowerArm;
    scene.glWristFrame = frames.wrist;
    scene.glEndPointFrame = frames.endPoint;
    scene.lastProxyAngles = scene.arm1Angles;
    scene.endProxy = frameOrigin(frames.endPoint);
    scene.arm1Target = frameOrigin(frames.wrist);
}

void presentFrame() {
    glutSwapBuffers();
    if (frameObserver != nullptr) {
        frameObserver();
    }
}

void setFrameObserver(FrameObserver observer) {
    frameObserver = observer;
}

void reshape(int width, int height) {
    // A window larger than the GL implementation draws into is sized back to the largest it
    // does: beyond it the viewport would be cut short, and Mesa's software renderer fails on
    // its buffers near 32768 pixels a side.
    GLint largest[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, largest);
    if (largest[0] > 0 && largest[1] > 0 && (width > largest[0] || height > largest[1])) {
        width = std::min(width, int(largest[0]));
        height = std::min(height, int(largest[1]));
        glutReshapeWindow(width, height);
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A minimised window reports height 0; keep the aspect finite rather than divide by zero.
    const double aspect = height > 0 ? double(width) / double(height) : 1.0;
    gluPerspective(65.0, aspect, 3.0, 800.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (scene.hapticsActive > 0) {
        updateWorkspaces();
    }
}

void takeHapticReadings(const HapticReadings& readings) {
    scene.device1Position = readings.device1Position;
    scene.device2Position = readings.device2Position;
    for (int i = 0; i < 16; ++i) {
        scene.device1Rotation[i] = readings.device1Rotation[i];
        scene.device2Rotation[i] = readings.device2Rotation[i];
    }
    scene.device1Button1Down = readings.device1Button1Down;
    scene.device1Button2Down = readings.device1Button2Down;
}

void hapticFrame() {
    takeHapticReadings(readHapticFrame());
}

void updateTracking() {
    hapticFrame();
    if (scene.continuousTracking) {
        scene.arm1Target = stylusTarget(scene.device1Position);
        scene.arm2Target = stylusTarget(scene.device2Position);
        // Inside an animated solve the nested frames still read the devices and move the
        // targets, but start no solves of their own, so the outer solve is never disturbed.
        if (!animatedSolveInProgress()) {
            solveArm(1, 0);
            solveArm(2, 0);
        }
    }
}

} // namespace tolvane
