// SPDX-License-Identifier: Apache-2.0
// Markers, the kinematic chain frames and the transform printout. Positions are in the world
// frame (arm 1's base, cm); stored frames are row-major Matrix4f and are turned into GL element
// order only at the moment they are loaded.
#include "render/overlays.hpp"

#include <GL/glut.h>

#include <cstdio>

#include "kinematics/arm_geometry.hpp"
#include "render/arm_model.hpp"
#include "render/primitives.hpp"

namespace tolvane {

namespace {

// Replaces the modelview matrix by viewMatrix x frame, so that what is drawn next stands at the
// stored world frame whatever the modelview held before.
void loadWorldFrame(const Matrix4f& view, const Matrix4f& frame) {
    Matrix4f m;
    matrixMultiply(m, view, frame);
    GLfloat gl[16];
    toGlOrder(m, gl);
    glLoadMatrixf(gl);
}

// A frame from forward kinematics has a bottom row of (0, 0, 0, 1); until the first solve the
// frames are all zero and would collapse everything drawn at them onto one point.
bool frameComputed(const Matrix4f& frame) {
    return frame[15] != 0.0f;
}

void printPoint(const char* label, const Vec3f& p) {
    std::printf("%s(%6.2f  %6.2f %6.2f)\n", label, double(p.x), double(p.y), double(p.z));
}

} // namespace

Matrix4f readModelview() {
    GLfloat gl[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, gl);
    return fromGlOrder(gl);
}

Vec3f frameOrigin(const Matrix4f& frame) {
    Vec4f p;
    transformPoint(p, frame, Vec4f{0, 0, 0, 1});
    return {p.x, p.y, p.z};
}

void drawMarkers(const DrawnScene& state, const Matrix4f& viewMatrix) {
    // Arm 1's end-point frame as it stood at the last transform printout.
    glPushMatrix();
    loadWorldFrame(viewMatrix, state.endPointFrame);
    drawAxisTriad(15);
    glPopMatrix();

    glPushMatrix();
    glTranslatef(state.endProxy.x, state.endProxy.y, state.endProxy.z);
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
    glTranslatef(state.arm1Target.x, state.arm1Target.y, state.arm1Target.z);
    drawSphere(1.2f);
    glPopMatrix();
    glPushMatrix();
    // Arm 2's base frame is the world's moved along y only.
    glTranslatef(state.arm2Target.x, state.arm2Target.y + kArm2Model.base.y, state.arm2Target.z);
    drawSphere(1.2f);
    glPopMatrix();

    if (state.handTip) {
        glPushMatrix();
        glColor3f(0.7f, 0, 0);
        glTranslatef(state.handDirectionTip.x, state.handDirectionTip.y, state.handDirectionTip.z);
        drawSphere(1.0f);
        glPopMatrix();
    }

    if (state.stylusMarkers) {
        // Each stylus where continuous tracking puts its arm's target.
        const Vec3f& m1 = state.stylus1Marker;
        glPushMatrix();
        glColor3f(1, 0, 1);
        glTranslatef(m1.x, m1.y, m1.z);
        drawSphere(1.5f);
        glPopMatrix();

        const Vec3f& m2 = state.stylus2Marker;
        glPushMatrix();
        glColor3f(0, 1, 1);
        glTranslatef(m2.x, m2.y, m2.z);
        drawSphere(1.5f);
        glPopMatrix();
    }

    glColor3f(1, 1, 1);
    glDisable(GL_COLOR_MATERIAL);
}

void drawCcdFrames(const DrawnScene& state, const Matrix4f& viewMatrix) {
    drawAxisTriad(30);
    drawSphere(2);
    glPushMatrix();
    for (const Matrix4f& frame : state.chain) {
        if (!frameComputed(frame)) {
            continue;
        }
        loadWorldFrame(viewMatrix, frame);
        drawSphere(2);
        drawAxisTriad(5);
    }
    glPopMatrix();
}

LinkFrames printGlTransforms(const DrawnScene& state) {
    const JointAngles& a = state.arm1Angles;
    const float* L = state.linkLengths;

    LinkFrames measured;
    GLfloat saved[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, saved);
    glLoadIdentity();
    Matrix4f* const frames[4] = {&measured.upperArm, &measured.lowerArm, &measured.wrist,
                                 &measured.endPoint};
    for (int link = 0; link < 4; ++link) {
        applyChainLink(link, a, L);
        *frames[link] = readModelview();
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(saved);

    std::printf("Get Open GL Transform\n");
    std::printf("Angles:\n[S1=%5.1f S2=%5.1f S3=%5.1f] [E1=%5.1f E2=%5.1f] [W1=%5.1f W2=%5.1f]\n",
                double(a[S1]), double(a[S2]), double(a[S3]), double(a[E1]), double(a[E2]),
                double(a[W1]), double(a[W2]));

    const Matrix4f& endPointFrame = measured.endPoint;
    std::printf("Transform Matrix End Point\n");
    for (int r = 0; r < 4; ++r) {
        std::printf("%6.2f %6.2f %6.2f %6.2f\n", double(endPointFrame[4 * r]),
                    double(endPointFrame[4 * r + 1]), double(endPointFrame[4 * r + 2]),
                    double(endPointFrame[4 * r + 3]));
    }

    printPoint("Graphic End point:(xyz) ", frameOrigin(endPointFrame));
    printPoint("Graphic Wrist    :(xyz) ", frameOrigin(measured.wrist));
    printPoint("Graphic Lower arm:(xyz) ", frameOrigin(measured.lowerArm));
    printPoint("Graphic Upper arm:(xyz) ", frameOrigin(measured.upperArm));
    return measured;
}

} // namespace tolvane
