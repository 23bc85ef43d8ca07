// SPDX-License-Identifier: Apache-2.0
// The studio's input, as plain functions the GLUT callbacks hand their events to (and tests
// call): the camera, target drags, the studio's own keys, undo and redo and, while the 3-D view
// has the keyboard, the viewer's keys. The view has it until a click on a panel (its title, its
// gaps, the log) takes it, and again from the next click in the view. Window pixels have their
// origin at the top left; times are milliseconds since start-up; modifiers are app/input.hpp's
// bits.
#pragma once

#include "studio/studio_camera.hpp"
#include "studio/target_drag.hpp"
#include "studio/undo_history.hpp"

namespace tolvane {
struct SceneState;
}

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
    int hovered = 0;           // the arm whose target is under the pointer; 0: none
    bool viewHasKeys = true;   // no click on a panel since the last one in the view
    bool withheldSaid = false; // the log has said, since that click, that a key was withheld
    Projection projection;     // the last drawn frame's camera, which the pointer is seen through
};

// Milliseconds and pixels within which two left presses make a double-click.
constexpr int kDoubleClickMilliseconds = 400;
constexpr int kDoubleClickPixels = 4;

// A character key. `uiHasKeyboard`: a panel field is being edited (the key is the panel's).
// Ctrl+S, Ctrl+O, Ctrl+Q, Ctrl+Z, Ctrl+Shift+Z, Ctrl+Y and Escape act wherever the last click
// was; every other key only while the 3-D view has the keyboard (one withheld says so in the
// log: "Key 1 not taken: the panels have the keyboard since the click on them; ...").
void studioKey(Studio& studio, unsigned char key, int modifiers, bool uiHasKeyboard);
// A special key (GLUT_KEY_*): F1 and F12 act wherever the last click was, the others as the
// viewer's keys do.
void studioSpecialKey(Studio& studio, int key, int modifiers, bool uiHasKeyboard);
// A mouse button (GLUT's numbers) pressed (down) or released at (x, y) at time `ms`.
// `uiHasMouse`: the pointer is over a panel, which takes presses, and the keyboard with them.
void studioMouseButton(Studio& studio, int button, bool down, int x, int y, int modifiers, int ms,
                       bool uiHasMouse);
// The pointer moved to (x, y), with or without a button held.
void studioMotion(Studio& studio, int x, int y, int modifiers);
// The wheel turned one notch at (x, y): direction > 0 away from the user (zoom in).
void studioWheel(InputState& input, int direction, int x, int y, bool uiHasMouse);

// Takes the history's change as one step once it is done: unless a target is dragged, a solve
// runs, the styluses track or `panelGesture` (a panel's control is held or being edited).
void settleHistory(Studio& studio, bool panelGesture);
// One step back (or forward) in the history: running solves stop first; the log says how many
// steps are left, or that there is none. False when nothing changed (or a target is dragged).
bool undoEdit(Studio& studio);
bool redoEdit(Studio& studio);
// Whether undoEdit, or redoEdit, has a step to go to.
bool canUndo(const Studio& studio);
bool canRedo(const Studio& studio);

// The camera's part of the next frame: applies it for the up axis `viewDirection` picks; the
// drawn frame's projection is kept for the pointer.
void applyStudioCamera(InputState& input, int viewDirection);
// Takes a double-click's re-centring request with the depth read at its pixel (1: nothing
// there: the orbit stays).
void recentreAt(InputState& input, double depth);

} // namespace tolvane::studio
