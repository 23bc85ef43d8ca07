// SPDX-License-Identifier: Apache-2.0
// Drawing primitives: closed cylinders in three styles, joint cylinders, yokes, axis triads and
// spheres, each built from scratch on every call in immediate mode.
#include "render/primitives.hpp"

#include <GL/glut.h>

namespace tolvane {

namespace {

GLUquadric* gluCreate() {
    return gluNewQuadric();
}

void gluDestroy(GLUquadric* quadric) {
    gluDeleteQuadric(quadric);
}

QuadricFactory quadrics{gluCreate, gluDestroy};

// The two caps of a closed cylinder whose wall runs from z = 0 to z = length: the far cap faces
// +z as GLU draws it; the near cap is turned inside-facing so it faces -z, away from the solid,
// and both survive back-face culling. Leaves the quadric inside-facing.
void drawCaps(GLUquadric* q, float radius, float length, int slices, int loops) {
    glTranslatef(0, 0, length);
    gluDisk(q, 0, radius, slices, loops);
    glTranslatef(0, 0, -length);
    gluQuadricOrientation(q, GLU_INSIDE);
    gluDisk(q, 0, radius, slices, loops);
}

} // namespace

void setQuadricFactory(const QuadricFactory& factory) {
    if (factory.create == nullptr || factory.destroy == nullptr) {
        quadrics = QuadricFactory{gluCreate, gluDestroy};
    } else {
        quadrics = factory;
    }
}

GLUquadric* createQuadric() {
    return quadrics.create();
}

void deleteQuadric(GLUquadric* quadric) {
    if (quadric != nullptr) {
        quadrics.destroy(quadric);
    }
}

void drawSolidCylinder(float radius, float length) {
    GLUquadric* q = createQuadric();
    if (q == nullptr) {
        return;
    }
    glPushMatrix();
    gluCylinder(q, radius, radius, length, 30, 10);
    glPopMatrix();
    glPushMatrix();
    drawCaps(q, radius, length, 30, 3);
    glPopMatrix();
    deleteQuadric(q);
}

void drawWireCylinder(float radius, float length, float zStart) {
    GLUquadric* q = createQuadric();
    if (q == nullptr) {
        return;
    }
    glPushMatrix();
    gluQuadricDrawStyle(q, GLU_LINE);
    glLineWidth(0.25f);
    glTranslatef(0, 0, zStart);
    gluCylinder(q, radius, radius, length, 15, 5);
    drawCaps(q, radius, length, 15, 1);
    glPopMatrix();
    deleteQuadric(q);
}

void drawTintedCylinder(float radius, float length, float zStart) {
    GLUquadric* q = createQuadric();
    if (q == nullptr) {
        return;
    }
    glPushMatrix();
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glColor3f(1.0f, 0.8f, 0.8f);
    glTranslatef(0, 0, zStart);
    gluCylinder(q, radius, radius, length, 15, 5);
    drawCaps(q, radius, length, 15, 1);
    glPopMatrix();
    glColor3f(1, 1, 1);
    glDisable(GL_COLOR_MATERIAL);
    deleteQuadric(q);
}

void drawJointCylinder(float radius, float length) {
    GLUquadric* q = createQuadric();
    if (q == nullptr) {
        return;
    }
    glPushMatrix();
    glRotatef(90, 1, 0, 0); // local +z now runs along the caller's -y
    glPushMatrix();
    glTranslatef(0, 0, -length * 0.5f);
    gluCylinder(q, radius, radius, length, 30, 10);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(0, 0, length * 0.5f);
    gluDisk(q, 0, radius, 30, 3);
    glTranslatef(0, 0, -length);
    gluQuadricOrientation(q, GLU_INSIDE);
    gluDisk(q, 0, radius, 30, 3);
    glPopMatrix();
    glPopMatrix();
    deleteQuadric(q);
}

void drawYoke(float radius, float length, float width, float zStart) {
    drawTintedCylinder(radius, 1, zStart);
    const float zc = zStart + length * 0.5f;
    // The side plates, 2 thick along y, lit with the white left behind by the collar.
    glPushMatrix();
    glTranslatef(0, -radius, zc);
    glScalef(width, 2, length);
    glutSolidCube(1.0);
    glPopMatrix();
    glPushMatrix();
    glTranslatef(0, radius, zc);
    glScalef(width, 2, length);
    glutSolidCube(1.0);
    glPopMatrix();
}

void drawAxisTriad(float length) {
    glDisable(GL_LIGHTING);
    glColorMaterial(GL_FRONT, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glLineWidth(4);
    glBegin(GL_LINES);
    glColor3f(1, 0, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(length, 0, 0);
    glColor3f(0, 1, 0);
    glVertex3f(0, 0, 0);
    glVertex3f(0, length, 0);
    glColor3f(0, 0, 1);
    glVertex3f(0, 0, 0);
    glVertex3f(0, 0, length);
    glEnd();
    // Lighting comes back on before the white is set: Mesa only carries the current colour
    // into the tracked material while lighting is on, and the diffuse must be left white.
    glEnable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    glDisable(GL_COLOR_MATERIAL);
}

void drawSphere(float radius) {
    GLUquadric* q = createQuadric();
    if (q == nullptr) {
        return;
    }
    gluSphere(q, radius, 30, 30);
    deleteQuadric(q);
}

} // namespace tolvane
