// SPDX-License-Identifier: Apache-2.0
// The studio's input, as plain functions the GLUT callbacks hand their events to (and tests
// call): the camera, target drags, the studio's own keys and, when no panel field has the
// keyboard, the viewer's keys. Window pixels have their origin at the top left; times are
// milliseconds since start-up; modifiers are app/input.hpp's bits.
#pragma once

#include "studio/studio_camera.hpp"
#include "studio/target_drag.hpp"

namespace tolvane::studio {

struct Studio;

// The input's state: the camera, the drags and the last drawn frame's projection.
struct InputState {
    Camera camera = homeCamera();
    TargetDrag target;           // a target being dragged
    bool orbiting = false;       // left drag on the background
    bool orbitCoarse = false;    // Shift was held when the orbit began
    bool panning = false;        // right or middle drag
    int lastX = 0, lastY = 0;    // pointer at the last orbit or pan step
    int lastClickTime = -100000; // time of the last left press, ms
    int lastClickX = 0, lastClickY = 0;
    bool recentreRequested = false; // a double-click waits for the next frame's depth
    int recentreX = 0, recentreY = 0;
    int hovered = 0;       // the arm whose target is under the pointer; 0: none
    Projection projection; // the last drawn frame's camera, which the pointer is seen through
};

// Milliseconds and pixels within which two left presses make a double-click.
constexpr int kDoubleClickMilliseconds = 400;
constexpr int kDoubleClickPixels = 4;

// A character key. `uiHasKeyboard`: a panel field is being edited (the key is the panel's).
void studioKey(Studio& studio, unsigned char key, int modifiers, bool uiHasKeyboard);
// A special key (GLUT_KEY_*).
void studioSpecialKey(Studio& studio, int key, int modifiers, bool uiHasKeyboard);
// A mouse button (GLUT's numbers) pressed (down) or released at (x, y) at time `ms`.
// `uiHasMouse`: the pointer is over the panel, which takes presses.
void studioMouseButton(Studio& studio, int button, bool down, int x, int y, int modifiers, int ms,
                       bool uiHasMouse);
// The pointer moved to (x, y), with or without a button held.
void studioMotion(Studio& studio, int x, int y, int modifiers);
// The wheel turned one notch at (x, y): direction > 0 away from the user (zoom in).
void studioWheel(InputState& input, int direction, int x, int y, bool uiHasMouse);

// The camera's part of the next frame: applies it for the up axis `viewDirection` picks; the
// drawn frame's projection is kept for the pointer.
void applyStudioCamera(InputState& input, int viewDirection);
// Takes a double-click's re-centring request with the depth read at its pixel (1: nothing
// there: the orbit stays).
void recentreAt(InputState& input, double depth);

} // namespace tolvane::studio
