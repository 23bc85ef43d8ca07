// SPDX-License-Identifier: Apache-2.0
// GLUT callbacks of the studio. ImGui 1.86 reads the mouse buttons, the pointer and the keys as
// states once a frame, so an event that would overwrite a state no frame has read yet (a
// release right after its press, a move right after a press) first has a frame drawn;
// otherwise a quick click or key would never reach the panels.
#include "studio/studio_window.hpp"

#include <GL/freeglut.h>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/exit_path.hpp"
#include "app/frame_loop.hpp"
#include "app/input.hpp"
#include "app/scene_state.hpp"
#include "app/window_class.hpp"
#include "haptics/haptic_session.hpp"
#include "haptics/stylus_sim/simulation.hpp"
#include "studio/clipboard.hpp"
#include "studio/console_log.hpp"
#include "studio/solve_driver.hpp"
#include "studio/studio_frame.hpp"
#include "studio/studio_input.hpp"
#include "studio/x_errors.hpp"

namespace tolvane::studio {

namespace {

constexpr int kWatchMilliseconds = 100; // how often quit signals and --seconds are looked at

// What the window's callbacks share (GLUT hands a callback no pointer of its own, so the
// window's one record is reached from them directly).
struct WindowState {
    double secondsLimit = -1.0;
    bool solveTimerPending = false;
    int heldModifiers = 0; // modifier keys held, as app/input.hpp's bits
    // What ImGui has not seen in a frame yet: a mouse button's press or release, and which keys
    // were pressed (characters 0..255, special keys 256 on).
    bool buttonUnseen = false;
    bool pointerUnseen = false; // the pointer moved since the last frame
    bool keyUnseen[512] = {};
    bool outside = false; // the slot of a key outside keyUnseen
    std::string pasted;   // the clipboard's text as ImGui last asked for it
};

WindowState win;

void drawNow();

// Draws a frame first when the event about to be forwarded would overwrite a state ImGui has
// not read yet.
void showFirstIf(bool unseen) {
    if (unseen) {
        drawNow();
    }
}

bool& keySlot(int index) {
    win.outside = false;
    return index >= 0 && index < 512 ? win.keyUnseen[index] : win.outside;
}

// The modifiers ImGui uses, from the keys held (GLUT reports a modifier's own key before it
// counts it as held).
void syncModifiers() {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyShift = (win.heldModifiers & kModShift) != 0;
    io.KeyCtrl = (win.heldModifiers & kModCtrl) != 0;
    io.KeyAlt = (win.heldModifiers & kModAlt) != 0;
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

// Whether a text field of the panels is being edited as the last frame left them (ImGui's own
// WantTextInput lags one frame behind: a key right after the Enter that ended an edit would be
// lost to the field).
bool uiHasKeyboard() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

void onSolveTimer(int);

// A solve paced by the timer gets its next pass; one a frame is stepped after each frame.
void scheduleSolveTimer() {
    if (!win.solveTimerPending && solveRunning(0) && passMilliseconds() > 0) {
        win.solveTimerPending = true;
        glutTimerFunc(unsigned(passMilliseconds()), onSolveTimer, 0);
    }
}

void onSolveTimer(int) {
    win.solveTimerPending = false;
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
    // An X error the clipboard's thread dropped is logged here, on the thread that prints.
    const std::string dropped = takeXErrorLogLine();
    if (!dropped.empty()) {
        std::printf("%s\n", dropped.c_str());
        changed();
    }
    if (win.secondsLimit >= 0 && devsim::clockSeconds() >= win.secondsLimit) {
        glutPostRedisplay(); // the frame's observer ends the run
    }
    glutTimerFunc(kWatchMilliseconds, onWatch, 0);
}

void drawNow() {
    win.buttonUnseen = false;
    win.pointerUnseen = false;
    std::fill(std::begin(win.keyUnseen), std::end(win.keyUnseen), false);
    studioDisplay();
}

void onIdle() {
    // Only while a stylus is attached: it may move at any time.
    glutPostRedisplay();
}

void onDisplay() {
    drawNow();
    const bool solveEachFrame = passMilliseconds() == 0 && solveRunning(0);
    if (solveEachFrame) {
        stepSolves();
    }
    const FrameDue due = takeFrameDue(solveEachFrame);
    if (due.draw) {
        glutPostRedisplay();
    }
    if (due.idleChanges) {
        glutIdleFunc(due.idle ? onIdle : nullptr);
    }
    scheduleSolveTimer();
}

void onReshape(int width, int height) {
    ImGui_ImplGLUT_ReshapeFunc(width, height);
    fitView(width, height);
    changed();
}

void onKeyboard(unsigned char key, int x, int y) {
    showFirstIf(keySlot(key));
    ImGui_ImplGLUT_KeyboardFunc(key, x, y);
    keySlot(key) = true;
    win.heldModifiers = glutGetModifiers();
    syncModifiers();
    studioKey(key, win.heldModifiers, uiHasKeyboard());
    changed();
}

void onKeyboardUp(unsigned char key, int x, int y) {
    showFirstIf(keySlot(key));
    ImGui_ImplGLUT_KeyboardUpFunc(key, x, y);
    syncModifiers();
    changed();
}

void onSpecial(int key, int x, int y) {
    showFirstIf(keySlot(256 + key));
    ImGui_ImplGLUT_SpecialFunc(key, x, y);
    keySlot(256 + key) = true;
    win.heldModifiers = glutGetModifiers() | modifierBit(key);
    syncModifiers();
    if (modifierBit(key) == 0) {
        studioSpecialKey(key, win.heldModifiers, uiHasKeyboard());
    }
    changed();
}

void onSpecialUp(int key, int x, int y) {
    showFirstIf(keySlot(256 + key));
    ImGui_ImplGLUT_SpecialUpFunc(key, x, y);
    win.heldModifiers = glutGetModifiers() & ~modifierBit(key);
    syncModifiers();
    changed();
}

void onMouse(int button, int state, int x, int y) {
    win.heldModifiers = glutGetModifiers();
    // A release waits for a frame that shows where the pointer went, so a drag ends there.
    showFirstIf(win.buttonUnseen || (state == GLUT_UP && win.pointerUnseen));
    const bool overUi = overPanels(x, y);
    ImGui_ImplGLUT_MouseFunc(button, state, x, y);
    win.buttonUnseen = true;
    syncModifiers();
    // Where the press is, not ImGui's last frame, decides: that frame may predate the move.
    studioMouseButton(button, state == GLUT_DOWN, x, y, win.heldModifiers,
                      glutGet(GLUT_ELAPSED_TIME), overUi);
    changed();
}

void onMotion(int x, int y) {
    showFirstIf(win.buttonUnseen); // the press is seen where it happened
    ImGui_ImplGLUT_MotionFunc(x, y);
    win.pointerUnseen = true;
    studioMotion(x, y, win.heldModifiers);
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
    win.secondsLimit = seconds;
    // Before GLUT opens its connection: the clipboard's thread makes Xlib safe for threads.
    const bool clipboard = startClipboard();

    glutInit(&argc, argv);
    glutInitWindowPosition(120, 80);
    glutInitWindowSize(1680, 800);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow(kStudioTitle);
    setWindowClass(kStudioInstanceName, kStudioClassName);
    // GLUT's connection is open: the handler is set again, over any GLUT or GL set meanwhile,
    // and passes that connection's errors on to it.
    installXErrorHandler(clipboardConnection());

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;              // no imgui.ini in the working directory
    io.ConfigInputTextCursorBlink = false; // a blinking cursor would need frames while idle
    ImGui::StyleColorsDark();
    if (clipboard) {
        io.SetClipboardTextFn = [](void*, const char* text) { setClipboardText(text); };
        io.ClipboardUserData = &win.pasted;
        io.GetClipboardTextFn = [](void* kept) -> const char* {
            std::string& pasted = *static_cast<std::string*>(kept);
            pasted = clipboardText();
            return pasted.c_str();
        };
    }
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

    scene.hapticsActive = startHaptics(); // the first frame installs the idle callback for them

    glutMainLoop();
    std::printf("Program Ended\n");
    return 0;
}

} // namespace tolvane::studio
