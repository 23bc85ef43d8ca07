// SPDX-License-Identifier: Apache-2.0
// Immediate-mode drawing primitives; sizes in cm, drawn in the current modelview frame, which
// each routine leaves as it found it. Colour enters lighting only through colour material and
// every colouring routine leaves the front diffuse material white.
#pragma once

struct GLUquadric;

namespace tolvane {

// Filled closed cylinder along +z from z = 0 to length (30 slices, 10 stacks; caps 30/3).
void drawSolidCylinder(float radius, float length);
// Wire-frame closed cylinder from z = zStart to zStart + length (15/5; caps 15/1); line width 0.25.
void drawWireCylinder(float radius, float length, float zStart);
// Pink (1, 0.8, 0.8) filled closed cylinder from z = zStart to zStart + length (15/5; caps 15/1).
void drawTintedCylinder(float radius, float length, float zStart);
// Filled closed cylinder along y from -length/2 to +length/2 (30/10; caps 30/3).
void drawJointCylinder(float radius, float length);
// Pink collar (zStart..zStart + 1) and two plates width x 2 x length at y = +-radius from zStart.
void drawYoke(float radius, float length, float width, float zStart);
// Unlit lines from the origin: red +x, green +y, blue +z of `length`; line width 4, lighting on
// after.
void drawAxisTriad(float length);
// Filled sphere of `radius` cm centred on the current origin (30 slices, 30 stacks), own colour
// none: lit with whatever front diffuse material is current.
void drawSphere(float radius);

// How the solids obtain and release their GLU quadric objects; a null from `create` means the
// quadric could not be made, and the solid that asked for it is then left out.
struct QuadricFactory {
    GLUquadric* (*create)() = nullptr;      // a fresh quadric object, or null
    void (*destroy)(GLUquadric*) = nullptr; // releases an object `create` returned
};

// Installs the quadric factory used by every solid; a factory with a null member restores
// gluNewQuadric / gluDeleteQuadric.
void setQuadricFactory(const QuadricFactory& factory);
// A fresh quadric object from the installed factory (null when none could be made).
GLUquadric* createQuadric();
// Releases a quadric obtained from createQuadric (null is ignored).
void deleteQuadric(GLUquadric* quadric);

} // namespace tolvane
