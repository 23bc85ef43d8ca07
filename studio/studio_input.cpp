// SPDX-License-Identifier: Apache-2.0
// The studio's input handlers.
#include "studio/studio_input.hpp"

#include <GL/glut.h>

#include <cstdio>
#include <cstdlib>

#include "app/exit_path.hpp"
#include "app/input.hpp"
#include "studio/pose_file.hpp"
#include "studio/studio_state.hpp"
#include "studio/view_ray.hpp"

namespace tolvane::studio {

namespace {

// GLUT's Ctrl+letter characters.
constexpr unsigned char kCtrlO = 15, kCtrlQ = 17, kCtrlS = 19, kCtrlY = 25, kCtrlZ = 26;

// The log's word that a key was withheld from the view: `name` as the log shows it.
void sayWithheld(const char* name) {
    std::printf("Key %s not taken: the panels have the keyboard since the click on them; click in "
                "the 3-D view to give it back\n",
                name);
}

// The log's name of a special key the view takes; nullptr for the others.
const char* specialKeyName(int key) {
    switch (key) {
    case GLUT_KEY_LEFT:
        return "Left";
    case GLUT_KEY_RIGHT:
        return "Right";
    case GLUT_KEY_UP:
        return "Up";
    case GLUT_KEY_DOWN:
        return "Down";
    case GLUT_KEY_PAGE_UP:
        return "Page Up";
    case GLUT_KEY_PAGE_DOWN:
        return "Page Down";
    case GLUT_KEY_HOME:
        return "Home";
    default:
        return nullptr;
    }
}

// The keys that act wherever the last click was (a field being edited takes them first);
// false when the key is not one of them.
bool studioShortcut(Studio& studio, unsigned char key, int modifiers) {
    const bool ctrl = (modifiers & kModCtrl) != 0;
    const bool shift = (modifiers & kModShift) != 0;
    const bool z = key == kCtrlZ || (ctrl && (key == 'z' || key == 'Z'));
    const bool y = key == kCtrlY || (ctrl && (key == 'y' || key == 'Y'));
    if (z || y) {
        if (z && !shift) {
            undoEdit(studio);
        } else {
            redoEdit(studio);
        }
        return true;
    }
    switch (key) {
    case kCtrlS:
        savePoseFile(studio.scene, studio.files, studio.files.poseFile);
        return true;
    case kCtrlO:
        studio.solves.stopAllSolves();
        loadPoseFile(studio.scene, studio.files.poseFile);
        return true;
    case 27:
        // Escape never quits the studio: it stops a solve, else closes the help. Character 27
        // with Ctrl held (Ctrl+3, Ctrl+[) does neither.
        if (!ctrl && !studio.solves.stopAllSolves()) {
            studio.help.setOpen(false);
        }
        return true;
    default:
        return false;
    }
}

void endTargetDrag(InputState& state, const SceneState& scene) {
    const int arm = state.target.arm;
    if (arm == 0) {
        return;
    }
    state.target.arm = 0;
    const Vec3f& t = arm == 2 ? scene.arm2Target : scene.arm1Target;
    std::printf("Target %d dragged to (%.2f, %.2f, %.2f) cm\n", arm, double(t.x), double(t.y),
                double(t.z));
}

// The studio's own keys of the 3-D view; false when the key is not one of them.
bool studioOwnKey(Studio& studio, unsigned char key) {
    InputState& state = studio.input;
    switch (key) {
    case '?':
        studio.help.setOpen(!studio.help.open());
        return true;
    case '@':
        studio.solves.startBothSolves();
        return true;
    case 'f':
        setView(state.camera, View::Front);
        return true;
    case 's':
        setView(state.camera, View::Side);
        return true;
    case 't':
        setView(state.camera, View::Top);
        return true;
    case 'i':
        setView(state.camera, View::Iso);
        return true;
    case 'h':
        state.camera.headlight = !state.camera.headlight;
        return true;
    default:
        return false;
    }
}

} // namespace

void studioKey(Studio& studio, unsigned char key, int modifiers, bool uiHasKeyboard) {
    const bool ctrl = (modifiers & kModCtrl) != 0;
    if (key == kCtrlQ || (ctrl && (key == 'q' || key == 'Q'))) {
        exitViewer(); // the viewer's exit path: devices shut down, files closed
    }
    if (uiHasKeyboard || studioShortcut(studio, key, modifiers)) {
        return;
    }
    if (!studio.input.viewHasKeys) {
        if (key > ' ' && key < 127) { // a printable key: Ctrl+letters and the like go unsaid
            const char name[2] = {char(key), 0};
            sayWithheld(name);
        }
        return;
    }
    if (studioOwnKey(studio, key)) {
        return;
    }
    handleKey(key, modifiers); // the viewer's keys: jogs, view keys, g, #, .
}

void studioSpecialKey(Studio& studio, int key, int modifiers, bool uiHasKeyboard) {
    if (key == GLUT_KEY_F1) {
        studio.help.setOpen(!studio.help.open());
        return;
    }
    if (key == GLUT_KEY_F12) {
        studio.pictureRequested = true; // taken at the end of the frames in flight
        return;
    }
    if (uiHasKeyboard) {
        return;
    }
    if (!studio.input.viewHasKeys) {
        if (specialKeyName(key) != nullptr) {
            sayWithheld(specialKeyName(key));
        }
        return;
    }
    if (key == GLUT_KEY_HOME) {
        setView(studio.input.camera, View::Home);
        return;
    }
    if (studio.scene.interactiveTracking) {
        studio.solves.stopAllSolves(); // the keys re-solve both arms: a solve in progress gives way
    }
    handleSpecialKey(key, modifiers);  // target 1 and the hand orientation
    studio.solves.noteOutsideSolves(); // live tracking's solves of the keys, as their outcomes
}

void studioMouseButton(Studio& studio, int button, bool down, int x, int y, int modifiers, int ms,
                       bool uiHasMouse) {
    InputState& state = studio.input;
    const Projection& projection = state.projection;
    if (!down) {
        // Releases end a drag wherever the pointer is, over the panel too.
        if (button == GLUT_LEFT_BUTTON) {
            endTargetDrag(state, studio.scene);
            // A click that did not drag: a reach slice cell under it takes the target.
            if (state.orbiting && std::abs(x - state.lastClickX) <= kDoubleClickPixels &&
                std::abs(y - state.lastClickY) <= kDoubleClickPixels) {
                clickReachCell(studio.reach, studio.solves, projection, x, y);
            }
            state.orbiting = false;
        } else if (button == GLUT_RIGHT_BUTTON || button == GLUT_MIDDLE_BUTTON) {
            state.panning = false;
        }
        return;
    }
    if (button == GLUT_LEFT_BUTTON || button == GLUT_RIGHT_BUTTON || button == GLUT_MIDDLE_BUTTON) {
        // A click gives the keyboard to what it was on.
        state.viewHasKeys = !uiHasMouse;
    }
    if (uiHasMouse) {
        return;
    }
    const bool shift = (modifiers & kModShift) != 0;
    if (button == GLUT_LEFT_BUTTON) {
        const bool doubleClick = ms - state.lastClickTime <= kDoubleClickMilliseconds &&
                                 std::abs(x - state.lastClickX) <= kDoubleClickPixels &&
                                 std::abs(y - state.lastClickY) <= kDoubleClickPixels;
        if (doubleClick) {
            state.recentreRequested = true;
            state.recentreX = x;
            state.recentreY = y;
            state.lastClickTime = -100000; // a third press starts over
            return;
        }
        state.lastClickTime = ms;
        state.lastClickX = x;
        state.lastClickY = y;
        const int arm = targetUnder(studio.scene, projection, x, y);
        if (arm != 0) {
            studio.solves.stopSolve(arm); // the target moves: that arm's solve gives way
            beginDrag(state.target, studio.scene, arm, projection, x, y, shift);
            return;
        }
        state.orbiting = true;
        state.orbitCoarse = shift;
    } else if (button == GLUT_RIGHT_BUTTON || button == GLUT_MIDDLE_BUTTON) {
        state.panning = true;
    } else if (button == 3 || button == 4) {
        studioWheel(state, button == 3 ? 1 : -1, x, y, uiHasMouse); // a wheel seen as buttons
        return;
    }
    state.lastX = x;
    state.lastY = y;
}

void studioMotion(Studio& studio, int x, int y, int modifiers) {
    InputState& state = studio.input;
    const Projection& projection = state.projection;
    if (state.target.arm != 0) {
        dragTo(state.target, studio.scene, projection, x, y, (modifiers & kModShift) != 0);
        studio.solves.followTargets();
    } else if (state.orbiting) {
        orbit(state.camera, x - state.lastX, y - state.lastY, state.orbitCoarse);
    } else if (state.panning) {
        pan(state.camera, x - state.lastX, y - state.lastY, projection.viewport[3],
            studio.scene.viewDirection);
    } else {
        state.hovered = targetUnder(studio.scene, projection, x, y);
    }
    state.lastX = x;
    state.lastY = y;
}

void studioWheel(InputState& input, int direction, int, int, bool uiHasMouse) {
    if (!uiHasMouse && direction != 0) {
        zoom(input.camera, direction > 0 ? 1 : -1);
    }
}

namespace {

// The history's step back (`back`) or forward, taken into the scene.
bool walkHistory(Studio& studio, bool back) {
    if (studio.input.target.arm != 0) {
        return false; // the drag's release makes it a step first
    }
    studio.solves.stopAllSolves(); // a solve stopped is a step of its own
    Pose into;
    const Pose now = currentPose(studio.scene);
    UndoHistory& history = studio.history;
    if (!(back ? history.undo(now, into) : history.redo(now, into))) {
        std::printf(back ? "Nothing to undo\n" : "Nothing to redo\n");
        return false;
    }
    applyPose(studio.scene, into);
    const std::size_t left = back ? history.undoable() : history.redoable();
    std::printf("%s; %zu more step%s to %s\n", back ? "Undone" : "Redone", left,
                left == 1 ? "" : "s", back ? "undo" : "redo");
    return true;
}

} // namespace

void settleHistory(Studio& studio, bool panelGesture) {
    const SceneState& scene = studio.scene;
    const bool tracking = scene.continuousTracking != 0 && scene.hapticsActive > 0;
    if (panelGesture || tracking || studio.input.target.arm != 0 || studio.solves.solveRunning(0)) {
        return;
    }
    studio.history.settle(currentPose(scene));
}

bool undoEdit(Studio& studio) {
    return walkHistory(studio, true);
}

bool redoEdit(Studio& studio) {
    return walkHistory(studio, false);
}

bool canUndo(const Studio& studio) {
    return studio.history.canUndo(currentPose(studio.scene));
}

bool canRedo(const Studio& studio) {
    return studio.history.canRedo(currentPose(studio.scene));
}

void applyStudioCamera(InputState& input, int viewDirection) {
    applyCamera(input.camera, viewDirection);
    input.projection = readProjection();
}

void recentreAt(InputState& input, double depth) {
    input.recentreRequested = false;
    if (depth < 1.0) {
        input.camera.centre = fromWindow(input.projection, pixelCentre(input.recentreX),
                                         pixelCentre(input.recentreY), depth);
    }
}

} // namespace tolvane::studio
