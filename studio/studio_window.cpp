// SPDX-License-Identifier: Apache-2.0
// GLUT callbacks of the studio. ImGui 1.86 reads the mouse buttons and keys as states once a
// frame, so a release that arrives before the frame that shows its press is held back until
// that frame is drawn; otherwise a quick click or key would never reach the panels.
#include "studio/studio_window.hpp"

#include <GL/freeglut.h>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <vector>

#include "app/exit_path.hpp"
#include "app/frame_loop.hpp"
#include "app/input.hpp"
#include "app/scene_state.hpp"
#include "app/window_class.hpp"
#include "haptics/haptic_session.hpp"
#include "haptics/stylus_sim/simulation.hpp"
#include "studio/console_log.hpp"
#include "studio/solve_driver.hpp"
#include "studio/studio_frame.hpp"
#include "studio/studio_input.hpp"

namespace tolvane::studio {

namespace {

constexpr int kWatchMilliseconds = 100; // how often quit signals and --seconds are looked at

double secondsLimit = -1.0;
bool solveTimerPending = false;
int heldModifiers = 0; // modifier keys held, as app/input.hpp's bits

// A release held back for the frame after its press.
struct HeldRelease {
    enum Kind { Mouse, Key, Special } kind;
    int code;
    int x, y;
};
std::vector<HeldRelease> heldBack;
// What was pressed since the last frame began (mouse buttons 0..2, keys, special keys + 256).
bool pressedSinceFrame[512 + 3] = {};

int pressIndex(HeldRelease::Kind kind, int code) {
    return kind == HeldRelease::Mouse ? 512 + code : kind == HeldRelease::Special ? 256 + code
                                                                                   : code;
}

void forwardRelease(const HeldRelease& r) {
    switch (r.kind) {
    case HeldRelease::Mouse:
        ImGui_ImplGLUT_MouseFunc(r.code, GLUT_UP, r.x, r.y);
        break;
    case HeldRelease::Key:
        ImGui_ImplGLUT_KeyboardUpFunc(static_cast<unsigned char>(r.code), r.x, r.y);
        break;
    case HeldRelease::Special:
        ImGui_ImplGLUT_SpecialUpFunc(r.code, r.x, r.y);
        break;
    }
}

// Forwards a release now, or after the next frame when its press has not been drawn yet.
void release(HeldRelease::Kind kind, int code, int x, int y) {
    const int i = pressIndex(kind, code);
    if (i >= 0 && i < int(sizeof pressedSinceFrame) && pressedSinceFrame[i]) {
        heldBack.push_back({kind, code, x, y});
    } else {
        forwardRelease({kind, code, x, y});
    }
}

void notePress(HeldRelease::Kind kind, int code) {
    const int i = pressIndex(kind, code);
    if (i >= 0 && i < int(sizeof pressedSinceFrame)) {
        pressedSinceFrame[i] = true;
    }
}

// The modifiers ImGui uses, from the keys held (GLUT reports a modifier's own key before it
// counts it as held).
void syncModifiers() {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyShift = (heldModifiers & kModShift) != 0;
    io.KeyCtrl = (heldModifiers & kModCtrl) != 0;
    io.KeyAlt = (heldModifiers & kModAlt) != 0;
}

int modifierBit(int specialKey) {
    switch (specialKey) {
    case GLUT_KEY_SHIFT_L:
    case GLUT_KEY_SHIFT_R:
        return kModShift;
    case GLUT_KEY_CTRL_L:
    case GLUT_KEY_CTRL_R:
        return kModCtrl;
    case GLUT_KEY_ALT_L:
    case GLUT_KEY_ALT_R:
        return kModAlt;
    default:
        return 0;
    }
}

// Whether window pixel (x, y) is over one of ImGui's windows as the last frame placed them.
bool overPanels(int x, int y) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const ImVec2 p{float(x), float(y)};
    for (const ImGuiWindow* w : g.Windows) {
        if (w->WasActive && !w->Hidden && (w->Flags & ImGuiWindowFlags_NoInputs) == 0 &&
            w->ParentWindow == nullptr && w->OuterRectClipped.Contains(p)) {
            return true;
        }
    }
    return false;
}

bool uiHasKeyboard() {
    return ImGui::GetIO().WantTextInput;
}

void onSolveTimer(int);

// A solve paced by the timer gets its next pass; one a frame is stepped after each frame.
void scheduleSolveTimer() {
    if (!solveTimerPending && solveRunning(0) && passMilliseconds() > 0) {
        solveTimerPending = true;
        glutTimerFunc(unsigned(passMilliseconds()), onSolveTimer, 0);
    }
}

void onSolveTimer(int) {
    solveTimerPending = false;
    if (passMilliseconds() > 0 && stepSolves()) {
        glutPostRedisplay();
    }
    scheduleSolveTimer();
}

// After any input: a redraw, and the frames the panels need to settle.
void changed() {
    wantFrames(2);
    glutPostRedisplay();
    scheduleSolveTimer();
}

void onWatch(int) {
    exitIfSignalled();
    if (secondsLimit >= 0 && devsim::clockSeconds() >= secondsLimit) {
        glutPostRedisplay(); // the frame's observer ends the run
    }
    glutTimerFunc(kWatchMilliseconds, onWatch, 0);
}

void onDisplay() {
    std::fill(std::begin(pressedSinceFrame), std::end(pressedSinceFrame), false);
    studioDisplay();
    const bool releases = !heldBack.empty();
    for (const HeldRelease& r : heldBack) {
        forwardRelease(r);
    }
    heldBack.clear();
    if (passMilliseconds() == 0 && solveRunning(0)) {
        stepSolves();
        glutPostRedisplay();
    } else if (releases || takeWantedFrame()) {
        glutPostRedisplay();
    }
    scheduleSolveTimer();
}

void onIdle() {
    // Only while a stylus is attached: it may move at any time.
    glutPostRedisplay();
}

void onReshape(int width, int height) {
    ImGui_ImplGLUT_ReshapeFunc(width, height);
    fitView(width, height);
    changed();
}

void onKeyboard(unsigned char key, int x, int y) {
    ImGui_ImplGLUT_KeyboardFunc(key, x, y);
    notePress(HeldRelease::Key, key);
    heldModifiers = glutGetModifiers();
    syncModifiers();
    studioKey(key, heldModifiers, uiHasKeyboard());
    changed();
}

void onKeyboardUp(unsigned char key, int x, int y) {
    release(HeldRelease::Key, key, x, y);
    syncModifiers();
    changed();
}

void onSpecial(int key, int x, int y) {
    ImGui_ImplGLUT_SpecialFunc(key, x, y);
    notePress(HeldRelease::Special, key);
    heldModifiers = glutGetModifiers() | modifierBit(key);
    syncModifiers();
    if (modifierBit(key) == 0) {
        studioSpecialKey(key, heldModifiers, uiHasKeyboard());
    }
    changed();
}

void onSpecialUp(int key, int x, int y) {
    release(HeldRelease::Special, key, x, y);
    heldModifiers = glutGetModifiers() & ~modifierBit(key);
    syncModifiers();
    changed();
}

void onMouse(int button, int state, int x, int y) {
    heldModifiers = glutGetModifiers();
    const bool overUi = overPanels(x, y);
    if (state == GLUT_DOWN) {
        ImGui_ImplGLUT_MouseFunc(button, state, x, y);
        if (button >= 0 && button <= 2) {
            notePress(HeldRelease::Mouse, button);
        }
    } else {
        release(HeldRelease::Mouse, button, x, y);
    }
    syncModifiers();
    studioMouseButton(button, state == GLUT_DOWN, x, y, heldModifiers,
                      glutGet(GLUT_ELAPSED_TIME), overUi || ImGui::GetIO().WantCaptureMouse);
    changed();
}

void onMotion(int x, int y) {
    ImGui_ImplGLUT_MotionFunc(x, y);
    studioMotion(x, y, heldModifiers);
    changed();
}

void onWheel(int wheel, int direction, int x, int y) {
    ImGui_ImplGLUT_MouseWheelFunc(wheel, direction, x, y);
    studioWheel(direction, x, y, overPanels(x, y));
    changed();
}

} // namespace

int runStudio(int argc, char** argv, double seconds) {
    // Each printed line reaches a file or a pipe as soon as it is printed, and the log panel.
    if (!teeStandardOutput()) {
        std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    }
    installExitHandlers();
    secondsLimit = seconds;

    glutInit(&argc, argv);
    glutInitWindowPosition(120, 80);
    glutInitWindowSize(1280, 800);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow(kStudioTitle);
    setWindowClass();

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;               // no imgui.ini in the working directory
    io.ConfigInputTextCursorBlink = false; // a blinking cursor would need frames while idle
    ImGui::StyleColorsDark();
    ImGui_ImplGLUT_Init();
    ImGui_ImplOpenGL2_Init();

    glutDisplayFunc(onDisplay);
    glutReshapeFunc(onReshape);
    glutKeyboardFunc(onKeyboard);
    glutKeyboardUpFunc(onKeyboardUp);
    glutSpecialFunc(onSpecial);
    glutSpecialUpFunc(onSpecialUp);
    glutMouseFunc(onMouse);
    glutMotionFunc(onMotion);
    glutPassiveMotionFunc(onMotion);
    glutMouseWheelFunc(onWheel);
    glutTimerFunc(kWatchMilliseconds, onWatch, 0);

    scene.hapticsActive = startHaptics();
    if (scene.hapticsActive > 0) {
        glutIdleFunc(onIdle);
    }

    glutMainLoop();
    std::printf("Program Ended\n");
    return 0;
}

} // namespace tolvane::studio
