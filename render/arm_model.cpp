// SPDX-License-Identifier: Apache-2.0
// The PA10 arm model and the world axes. Both hang their pieces on the same chain of GL
// rotations and translations as the forward kinematics: twists about local z, bends about local
// y, links along local +z (degrees, cm).
#include "render/arm_model.hpp"

#include <GL/glut.h>

#include "render/primitives.hpp"

namespace tolvane {

namespace {

// The floor under an arm: a disk of radius 75 just below the base plane, facing +z.
void drawFloor() {
    glPushMatrix();
    glTranslatef(0, 0, -0.5f);
    glPushMatrix();
    GLUquadric* q = createQuadric();
    if (q != nullptr) {
        gluDisk(q, 0, 75, 30, 3);
        deleteQuadric(q);
    }
    glPopMatrix();
    glPopMatrix();
}

// A link along local +z from 0 to length: solid, or a wire frame (`wire`: the world axes are
// shown) so that the joint frames inside the arm stay visible.
void drawLink(bool wire, float radius, float length) {
    if (wire) {
        drawWireCylinder(radius, length, 0);
    } else {
        drawSolidCylinder(radius, length);
    }
}

} // namespace

void drawArm(const DrawnScene& state, int arm) {
    const JointAngles& a = arm == 1 ? state.arm1Angles : state.arm2Angles;
    const float* L = state.linkLengths;
    const bool wire = state.axes;

    drawFloor();
    drawSolidCylinder(15, 15); // pedestal

    glPushMatrix();
    glRotatef(a[S1], 0, 0, 1);
    drawYoke(8, L[0] - 15 + 5, 10, 15); // shoulder yoke on top of the pedestal
    glTranslatef(0, 0, L[0]);           // shoulder axis
    drawJointCylinder(5, 15);           // shoulder housing
    drawJointCylinder(1, 20);           // shoulder axle
    glRotatef(a[S2], 0, 1, 0);
    drawLink(wire, 5, L[1] - 15); // upper arm, up to the elbow yoke
    glRotatef(a[S3], 0, 0, 1);
    drawYoke(8, 15, 10, L[1] - 15); // elbow yoke
    glTranslatef(0, 0, L[1]);       // elbow axis
    drawJointCylinder(3, 12);       // elbow housing
    drawJointCylinder(1, 15);       // elbow axle
    glRotatef(a[E1], 0, 1, 0);
    drawLink(wire, 5, L[2] - 20); // forearm, up to the wrist yoke
    glRotatef(a[E2], 0, 0, 1);
    drawYoke(6, 20, 6, L[2] - 20); // wrist yoke
    glTranslatef(0, 0, L[2]);      // wrist axis
    drawJointCylinder(1, 18);      // wrist axle (no housing)
    glRotatef(a[W1], 0, 1, 0);
    drawTintedCylinder(2.5f, 12, -12); // wrist body, ending on the wrist axis
    glRotatef(a[W2], 0, 0, 1);
    drawLink(wire, 3, 8);     // hand
    glTranslatef(0, 0, L[3]); // end point
    if (!wire) {
        drawSphere(2);
        drawWireCylinder(1, 3, 0); // tool tip
    }
    glPopMatrix();
}

void applyChainLink(int link, const JointAngles& angles, const float linkLengths[4]) {
    glRotatef(angles[2 * link], 0, 0, 1);
    glTranslatef(0, 0, linkLengths[link]);
    if (link < 3) {
        glRotatef(angles[2 * link + 1], 0, 1, 0);
    }
}

void drawWorldAxes(const DrawnScene& state) {
    const JointAngles& a = state.arm1Angles;
    const float* L = state.linkLengths;

    drawAxisTriad(30);
    glPushMatrix();
    // Shoulder, elbow, wrist and end-point frames.
    const float triadLengths[4] = {15, 10, 10, 5};
    for (int link = 0; link < 4; ++link) {
        applyChainLink(link, a, L);
        drawAxisTriad(triadLengths[link]);
    }
    drawSphere(1);
    glPopMatrix();
}

} // namespace tolvane
