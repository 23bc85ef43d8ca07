// SPDX-License-Identifier: Apache-2.0
// Markers, the kinematic chain frames and the transform printout. Positions are in the world
// frame (arm 1's base, cm); stored frames are row-major Matrix4f and are turned into GL element
// order only at the moment they are loaded.
#include "render/overlays.hpp"

#include <GL/glut.h>

#include <cstdio>

#include "app/scene_state.hpp"
#include "kinematics/arm_geometry.hpp"
#include "render/arm_model.hpp"
#include "render/primitives.hpp"

namespace tolvane {

namespace {

// Swaps a 4 x 4 matrix between row-major and GL element order, in place.
void transposeInPlace(float m[16]) {
    for (int r = 0; r < 4; ++r) {
        for (int c = r + 1; c < 4; ++c) {
            const float t = m[4 * r + c];
            m[4 * r + c] = m[4 * c + r];
            m[4 * c + r] = t;
        }
    }
}

// Replaces the modelview matrix by viewMatrix x frame, so that what is drawn next stands at the
// stored world frame whatever the modelview held before.
void loadWorldFrame(const Matrix4f& frame) {
    Matrix4f m;
    matrixMultiply(m, scene.viewMatrix, frame);
    transposeInPlace(m.m);
    glLoadMatrixf(m.m);
}

// Reads the current modelview matrix into `frame`, row-major.
void readModelview(Matrix4f& frame) {
    glGetFloatv(GL_MODELVIEW_MATRIX, frame.m);
    transposeInPlace(frame.m);
}

// A frame from forward kinematics has a bottom row of (0, 0, 0, 1); until the first solve the
// frames are all zero and would collapse everything drawn at them onto one point.
bool frameComputed(const Matrix4f& frame) {
    return frame[15] != 0.0f;
}

// The origin of a row-major frame: the frame applied to (0, 0, 0, 1).
Vec3f frameOrigin(const Matrix4f& frame) {
    Vec4f p;
    transformPoint(p, frame, Vec4f{0, 0, 0, 1});
    return {p.x, p.y, p.z};
}

void printPoint(const char* label, const Vec3f& p) {
    std::printf("%s(%6.2f  %6.2f %6.2f)\n", label, double(p.x), double(p.y), double(p.z));
}

} // namespace

void drawMarkers() {
    // Arm 1's end-point frame as it stood at the last transform printout.
    glPushMatrix();
    loadWorldFrame(scene.glEndPointFrame);
    drawAxisTriad(15);
    glPopMatrix();

    glPushMatrix();
    glTranslatef(scene.endProxy.x, scene.endProxy.y, scene.endProxy.z);
    glEnable(GL_COLOR_MATERIAL);
    glColor3f(0.5f, 1, 0.5f);
    drawSphere(1.2f);
    glColor3f(1, 1, 1);
    glDisable(GL_COLOR_MATERIAL);
    glPopMatrix();

    // Colour material stays in the front-diffuse mode that the triad above selected.
    glEnable(GL_COLOR_MATERIAL);
    glColor3f(1, 1, 0.5f);
    glPushMatrix();
    glTranslatef(scene.arm1Target.x, scene.arm1Target.y, scene.arm1Target.z);
    drawSphere(1.2f);
    glPopMatrix();
    glPushMatrix();
    // Arm 2's base frame is the world's moved along y only.
    glTranslatef(scene.arm2Target.x, scene.arm2Target.y + kArm2Model.base.y, scene.arm2Target.z);
    drawSphere(1.2f);
    glPopMatrix();

    if (scene.device1Button1Down || scene.device1Button2Down) {
        glPushMatrix();
        glColor3f(0.7f, 0, 0);
        glTranslatef(scene.handDirectionTip.x, scene.handDirectionTip.y, scene.handDirectionTip.z);
        drawSphere(1.0f);
        glPopMatrix();
    }

    if (scene.hapticsActive > 0) {
        // Each stylus where continuous tracking puts its arm's target: device 1 in arm 1's base
        // frame, device 2 shifted to arm 2's base.
        const Vec3d& d1 = scene.device1Position;
        glPushMatrix();
        glColor3f(1, 0, 1);
        glTranslatef(float(-d1.z), float(-d1.x), float(d1.y));
        drawSphere(1.5f);
        glPopMatrix();

        const Vec3d& d2 = scene.device2Position;
        glPushMatrix();
        glColor3f(0, 1, 1);
        glTranslatef(float(-d2.z), float(kArm2Model.base.y - d2.x), float(d2.y));
        drawSphere(1.5f);
        glPopMatrix();
    }

    glColor3f(1, 1, 1);
    glDisable(GL_COLOR_MATERIAL);
}

void drawCcdFrames() {
    drawAxisTriad(30);
    drawSphere(2);
    glPushMatrix();
    const Matrix4f* frames[4] = {&scene.ccdUpperArmFrame, &scene.ccdLowerArmFrame,
                                 &scene.ccdWristFrame, &scene.ccdHandFrame};
    for (const Matrix4f* frame : frames) {
        if (!frameComputed(*frame)) {
            continue;
        }
        loadWorldFrame(*frame);
        drawSphere(2);
        drawAxisTriad(5);
    }
    glPopMatrix();
}

void printGlTransforms(Matrix4f& endPointFrame, Matrix4f& wristFrame, Matrix4f& upperArmFrame,
                       Matrix4f& lowerArmFrame) {
    const JointAngles& a = scene.arm1Angles;
    const float* L = scene.linkLengths;

    GLfloat saved[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, saved);
    glLoadIdentity();
    Matrix4f* const frames[4] = {&upperArmFrame, &lowerArmFrame, &wristFrame, &endPointFrame};
    for (int link = 0; link < 4; ++link) {
        applyChainLink(link, a, L);
        readModelview(*frames[link]);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(saved);

    // Cleared before anything is printed, so frames nested inside an animated solve do not
    // print the same request again.
    scene.printTransformsRequest = 0;

    std::printf("Get Open GL Transform\n");
    std::printf("Angles:\n[S1=%5.1f S2=%5.1f S3=%5.1f] [E1=%5.1f E2=%5.1f] [W1=%5.1f W2=%5.1f]\n",
                double(a[S1]), double(a[S2]), double(a[S3]), double(a[E1]), double(a[E2]),
                double(a[W1]), double(a[W2]));
    scene.lastProxyAngles = a;

    std::printf("Transform Matrix End Point\n");
    for (int r = 0; r < 4; ++r) {
        std::printf("%6.2f %6.2f %6.2f %6.2f\n", double(endPointFrame[4 * r]),
                    double(endPointFrame[4 * r + 1]), double(endPointFrame[4 * r + 2]),
                    double(endPointFrame[4 * r + 3]));
    }

    scene.endProxy = frameOrigin(endPointFrame);
    printPoint("Graphic End point:(xyz) ", scene.endProxy);
    scene.arm1Target = frameOrigin(wristFrame);
    printPoint("Graphic Wrist    :(xyz) ", scene.arm1Target);
    printPoint("Graphic Lower arm:(xyz) ", frameOrigin(lowerArmFrame));
    printPoint("Graphic Upper arm:(xyz) ", frameOrigin(upperArmFrame));
}

} // namespace tolvane
