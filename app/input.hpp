// SPDX-License-Identifier: Apache-2.0
// Keyboard, special-key and mouse input. The GLUT callbacks read the modifier keys (valid only
// inside a GLUT input callback) and hand them to the plain handlers, which tests call directly.
#pragma once

namespace tolvane {

// Modifier bits of the plain handlers (the same values as GLUT's active-modifier bits).
constexpr int kModShift = 1;
constexpr int kModCtrl = 2;
constexpr int kModAlt = 4;

// GLUT keyboard callback: reads the modifiers and calls handleKey.
void keyboard(unsigned char key, int x, int y);
// GLUT special-key callback: reads the modifiers and calls handleSpecialKey.
void specialKey(int key, int x, int y);
// GLUT mouse callback: reads the modifiers and calls handleMouseButton.
void mouseButton(int button, int state, int x, int y);
// GLUT motion callback (pointer moved with a button held), window pixels.
void mouseMotion(int x, int y);

// One character key with modifiers: jog keys, view keys, file, printouts, solve and Escape.
// Character 27 with Ctrl held (Ctrl+3, Ctrl+[) is ignored; only Escape itself quits.
void handleKey(unsigned char key, int modifiers);
// Moves arm 1's target (cm) or the hand orientation (degrees) for a special key with modifiers.
void handleSpecialKey(int key, int modifiers);
// Starts or ends the orbit (left) or zoom (right) drag at pixel (x, y) with modifiers.
void handleMouseButton(int button, int state, int x, int y, int modifiers);
// Restores the drag state to its start-up values (for tests).
void resetInputState();

// Prints arm 1's seven joint angles (degrees) as one "Angles: ..." line on standard output.
void printArm1Angles();

} // namespace tolvane
