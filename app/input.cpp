// SPDX-License-Identifier: Apache-2.0
// Keyboard, special-key and mouse input. Every handler only changes the scene record (or starts
// a solve); the continuous redraw shows the change on the next frame, so none posts a redisplay.
#include "app/input.hpp"

#include <GL/glut.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/arm_solves.hpp"
#include "app/joint_angle_file.hpp"
#include "app/scene_state.hpp"
#include "app/viewer.hpp"
#include "kinematics/ccd_solver.hpp"

namespace tolvane {

namespace {

constexpr float kJogStep = 2.0f;          // degrees per jog key press
constexpr float kTargetFineStep = 0.1f;   // cm per special key press
constexpr float kTargetCoarseStep = 1.0f; // cm per special key press with Ctrl
constexpr float kOrientationStep = 0.5f;  // degrees per special key press with Shift

// One jog key: which arm, which joint and which way.
struct JogKey {
    unsigned char key;
    int arm;
    int joint;
    float sign;
};

// Arm 2's S2 is raised by the capital letter E: "#" (Shift+3 on many layouts) prints the angles.
const JogKey jogKeys[] = {
    {'1', 1, S1, +1}, {'2', 1, S1, -1}, {'3', 1, S2, +1}, {'4', 1, S2, -1}, {'5', 1, S3, +1},
    {'6', 1, S3, -1}, {'7', 1, E1, +1}, {'8', 1, E1, -1}, {'9', 1, E2, +1}, {'0', 1, E2, -1},
    {'-', 1, W1, +1}, {'=', 1, W1, -1}, {'q', 1, W2, +1}, {'w', 1, W2, -1}, {'!', 2, S1, +1},
    {'"', 2, S1, -1}, {'E', 2, S2, +1}, {'$', 2, S2, -1}, {'%', 2, S3, +1}, {'^', 2, S3, -1},
    {'&', 2, E1, +1}, {'*', 2, E1, -1}, {'(', 2, E2, +1}, {')', 2, E2, -1}, {'_', 2, W1, +1},
    {'+', 2, W1, -1}, {'Q', 2, W2, +1}, {'W', 2, W2, -1},
};

// Drag state of the two mouse drags (window pixels, y grows downward).
struct DragState {
    int orbitDragActive = 0; // left button held: motion orbits the camera
    int zoomDragActive = 0;  // right button held: motion changes the camera distance
    int orbitLastX = 0;      // pointer x at the last orbit step
    int orbitLastY = 0;      // pointer y at the last orbit step
    int zoomLastX = 0;       // pointer x at the last zoom step
    int orbitCoarse = 0;     // Shift held at the latest button event: ten times larger steps
};

DragState drag;

// The camera values have no limit of their own, but the view must stay defined: the look-at
// works in single precision, so an eye much farther than 1.8e19 cm collapses the view to
// nothing and one beyond the float range, or an infinite angle, makes it NaN. The distance
// therefore stops at this many centimetres (far beyond anything the 800 cm view depth shows),
// and an orbit step that would make an angle infinite is not taken.
constexpr double kFarthestEye = 1e18;

double finiteOr(double value, double previous) {
    return std::isfinite(value) ? value : previous;
}

bool jog(unsigned char key) {
    for (const JogKey& j : jogKeys) {
        if (j.key == key) {
            JointAngles& angles = j.arm == 1 ? scene.arm1Angles : scene.arm2Angles;
            angles[j.joint] += j.sign * kJogStep;
            return true;
        }
    }
    return false;
}

} // namespace

void printArm1Angles() {
    const JointAngles& a = scene.arm1Angles;
    std::printf("Angles: [S1=%5.1f S2=%5.1f S3=%5.1f] [E1=%5.1f E2=%5.1f] [W1=%5.1f W2=%5.1f]\n",
                a[S1], a[S2], a[S3], a[E1], a[E2], a[W1], a[W2]);
}

void keyboard(unsigned char key, int, int) {
    handleKey(key, glutGetModifiers());
}

void handleKey(unsigned char key, int modifiers) {
    if (jog(key)) {
        return;
    }
    switch (key) {
    case 27:
        // Escape, or Ctrl+3 or Ctrl+[ on a US layout, easy to hit while Ctrl is held for the
        // coarse target steps: only the key without Ctrl quits.
        if ((modifiers & kModCtrl) == 0) {
            exitViewer();
        }
        break;
    case 'y':
        scene.viewDirection = 0;
        break;
    case 'z':
        scene.viewDirection = 1;
        break;
    case 'x':
        scene.viewDirection = 2;
        break;
    case 'g':
        readJointAngleFile();
        break;
    case '#':
        printArm1Angles();
        break;
    case '.':
        scene.printTransformsRequest = 1;
        break;
    case '@':
        solveArm(1, 1);
        solveArm(2, 1);
        break;
    default:
        break;
    }
}

void specialKey(int key, int, int) {
    handleSpecialKey(key, glutGetModifiers());
}

void mouseButton(int button, int state, int x, int y) {
    handleMouseButton(button, state, x, y, glutGetModifiers());
}

void handleSpecialKey(int key, int modifiers) {
    // Each key moves one axis of the target (x, y, z) or one hand orientation angle.
    int axis = 0;
    float sign = 0;
    switch (key) {
    case GLUT_KEY_LEFT:
        axis = 1, sign = -1;
        break;
    case GLUT_KEY_RIGHT:
        axis = 1, sign = +1;
        break;
    case GLUT_KEY_UP:
        axis = 0, sign = +1;
        break;
    case GLUT_KEY_DOWN:
        axis = 0, sign = -1;
        break;
    case GLUT_KEY_PAGE_UP:
        axis = 2, sign = +1;
        break;
    case GLUT_KEY_PAGE_DOWN:
        axis = 2, sign = -1;
        break;
    default:
        return; // not one of the six: no move and no re-solve
    }

    if (modifiers & kModShift) {
        // The orientation angles are ordered (element 0, 1, 2) = (Left/Right, Up/Down, PgUp/PgDn).
        const int element = axis == 1 ? 0 : axis == 0 ? 1 : 2;
        scene.handOrientation[element] += sign * kOrientationStep;
    } else {
        const float step = (modifiers & kModCtrl) ? kTargetCoarseStep : kTargetFineStep;
        float* target[3] = {&scene.arm1Target.x, &scene.arm1Target.y, &scene.arm1Target.z};
        *target[axis] += sign * step;
    }

    if (scene.interactiveTracking) {
        solveArm(1, 0);
        solveArm(2, 0);
    }
}

void handleMouseButton(int button, int state, int x, int y, int modifiers) {
    drag.orbitCoarse = (modifiers & kModShift) ? 1 : 0;
    if (button == GLUT_LEFT_BUTTON) {
        if (state == GLUT_UP) {
            drag.orbitDragActive = 0;
        } else {
            drag.orbitLastX = x;
            drag.orbitLastY = y;
            drag.orbitDragActive = 1;
        }
    } else if (button == GLUT_RIGHT_BUTTON) {
        if (state == GLUT_UP) {
            drag.zoomDragActive = 0;
        } else {
            drag.zoomLastX = x;
            drag.zoomDragActive = 1;
        }
    }
}

void mouseMotion(int x, int y) {
    if (drag.orbitDragActive == 1) {
        const double dx = double(x - drag.orbitLastX);
        const double dy = double(y - drag.orbitLastY);
        // Radians per pixel of motion.
        const double azimuthRate = drag.orbitCoarse ? 0.03 : 0.003;
        const double elevationRate = drag.orbitCoarse ? 0.04 : 0.004;
        scene.cameraAzimuth = finiteOr(scene.cameraAzimuth - dx * azimuthRate, scene.cameraAzimuth);
        scene.cameraElevation =
            finiteOr(scene.cameraElevation + dy * elevationRate, scene.cameraElevation);
        drag.orbitLastX = x;
        drag.orbitLastY = y;
    }
    if (drag.zoomDragActive == 1) {
        // Centimetres per pixel; vertical motion leaves the distance alone.
        const double distance = scene.cameraDistance - double(x - drag.zoomLastX) * 0.05;
        scene.cameraDistance = std::clamp(distance, -kFarthestEye, kFarthestEye);
        drag.zoomLastX = x;
    }
}

void resetInputState() {
    drag = DragState{};
}

} // namespace tolvane
