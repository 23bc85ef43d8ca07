// SPDX-License-Identifier: Apache-2.0
// GLUT callbacks of the studio. ImGui 1.86 reads the mouse buttons, the pointer and the keys as
// states once a frame, so an event that would overwrite a state no frame has read yet (a
// release right after its press, a move right after a press) first has a frame drawn;
// otherwise a quick click or key would never reach the panels.
#include "studio/studio_window.hpp"

#include <GL/freeglut.h>
#include <GL/freeglut_ext.h>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/arm_solves.hpp"
#include "app/exit_path.hpp"
#include "app/frame_loop.hpp"
#include "app/input.hpp"
#include "app/scene_state.hpp"
#include "app/window_class.hpp"
#include "haptics/haptic_session.hpp"
#include "haptics/stylus_sim/simulation.hpp"
#include "studio/clipboard.hpp"
#include "studio/screen_area.hpp"
#include "studio/studio_state.hpp"
#include "studio/x_errors.hpp"

namespace tolvane::studio {

namespace {

constexpr int kWatchMilliseconds = 100; // how often quit signals and --seconds are looked at

// What the window's callbacks share: the studio, and what only the callbacks keep. GLUT hands a
// callback no pointer of its own: the record is the window's data (glutSetWindowData), and a
// timer, which is handed an int alone, is handed the window's number.
struct WindowState {
    explicit WindowState(SceneState& scene) : studio(scene) {}
    Studio studio;
    int window = 0; // GLUT's number of the window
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
    ScreenBox workArea;   // where the window and its frame must fit
    int fitChecks = 0;    // the watch's looks left for the window manager's frame
};

// The record of the current window (GLUT makes a callback's window current).
WindowState& current() {
    return *static_cast<WindowState*>(glutGetWindowData());
}

// The record of window `window`, made current (a timer's callback is handed the number).
WindowState& ofWindow(int window) {
    glutSetWindow(window);
    return current();
}

void drawNow(WindowState& win);

// Draws a frame first when the event about to be forwarded would overwrite a state ImGui has
// not read yet.
void showFirstIf(WindowState& win, bool unseen) {
    if (unseen) {
        drawNow(win);
    }
}

bool& keySlot(WindowState& win, int index) {
    win.outside = false;
    return index >= 0 && index < 512 ? win.keyUnseen[index] : win.outside;
}

// The modifiers ImGui uses, from the keys held (GLUT reports a modifier's own key before it
// counts it as held).
void syncModifiers(const WindowState& win) {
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

void onSolveTimer(int window);

// A solve paced by the timer gets its next pass; one a frame is stepped after each frame.
void scheduleSolveTimer(WindowState& win) {
    const SolveDriver& solves = win.studio.solves;
    if (!win.solveTimerPending && solves.solveRunning(0) && solves.passMilliseconds() > 0) {
        win.solveTimerPending = true;
        glutTimerFunc(unsigned(solves.passMilliseconds()), onSolveTimer, win.window);
    }
}

void onSolveTimer(int window) {
    WindowState& win = ofWindow(window);
    win.solveTimerPending = false;
    SolveDriver& solves = win.studio.solves;
    if (solves.passMilliseconds() > 0 && solves.stepSolves()) {
        glutPostRedisplay();
    }
    scheduleSolveTimer(win);
}

// After any input: a redraw, and the frames the panels need to settle.
void changed(WindowState& win) {
    win.studio.frames.schedule.want(2);
    glutPostRedisplay();
    scheduleSolveTimer(win);
}

// Once the window manager has framed the window: a frame larger than the one assumed at the
// start is moved and sized back within the work area, once.
void fitFrameToWorkArea(WindowState& win) {
    FrameExtents frame;
    if (win.fitChecks <= 0 || !currentFrameExtents(frame)) {
        win.fitChecks = std::max(0, win.fitChecks - 1);
        return;
    }
    win.fitChecks = 0;
    const int x = glutGet(GLUT_WINDOW_X) - frame.left, y = glutGet(GLUT_WINDOW_Y) - frame.top;
    const int w = glutGet(GLUT_WINDOW_WIDTH), h = glutGet(GLUT_WINDOW_HEIGHT);
    const ScreenBox fitted = placeWindow(win.workArea, frame, x, y, w, h);
    if (fitted.w != w || fitted.h != h) {
        glutReshapeWindow(fitted.w, fitted.h);
    }
    if (fitted.x != x || fitted.y != y) {
        glutPositionWindow(fitted.x, fitted.y);
    }
}

void onWatch(int window) {
    WindowState& win = ofWindow(window);
    exitIfSignalled();
    fitFrameToWorkArea(win);
    // An X error the clipboard's thread dropped is logged here, on the thread that prints.
    const std::string dropped = takeXErrorLogLine();
    if (!dropped.empty()) {
        std::printf("%s\n", dropped.c_str());
        changed(win);
    }
    if (win.secondsLimit >= 0 && devsim::clockSeconds() >= win.secondsLimit) {
        glutPostRedisplay(); // the frame's observer ends the run
    }
    glutTimerFunc(kWatchMilliseconds, onWatch, window);
}

void drawNow(WindowState& win) {
    // Whatever changed since the last frame is a step once no gesture holds it: a control held
    // or edited in the panels (as the last frame left them), a drag, a solve.
    settleHistory(win.studio, ImGui::IsAnyItemActive());
    win.buttonUnseen = false;
    win.pointerUnseen = false;
    std::fill(std::begin(win.keyUnseen), std::end(win.keyUnseen), false);
    studioDisplay(win.studio);
}

void onIdle() {
    // Only while a stylus is attached: it may move at any time.
    glutPostRedisplay();
}

void onDisplay() {
    WindowState& win = current();
    SolveDriver& solves = win.studio.solves;
    drawNow(win);
    const bool solveEachFrame = solves.passMilliseconds() == 0 && solves.solveRunning(0);
    if (solveEachFrame) {
        solves.stepSolves();
    }
    const FrameDue due = takeFrameDue(win.studio, solveEachFrame);
    if (due.draw) {
        glutPostRedisplay();
    }
    if (due.idleChanges) {
        glutIdleFunc(due.idle ? onIdle : nullptr);
    }
    scheduleSolveTimer(win);
}

void onReshape(int width, int height) {
    ImGui_ImplGLUT_ReshapeFunc(width, height);
    WindowState& win = current();
    fitView(width, height, win.studio.layout.settings);
    changed(win);
}

void onKeyboard(unsigned char key, int x, int y) {
    WindowState& win = current();
    // A key right after a click waits for the frame that shows the click: the field it made
    // active takes the key.
    showFirstIf(win, keySlot(win, key) || win.buttonUnseen);
    ImGui_ImplGLUT_KeyboardFunc(key, x, y);
    keySlot(win, key) = true;
    win.heldModifiers = glutGetModifiers();
    syncModifiers(win);
    if ((win.heldModifiers & kModCtrl) != 0 && (key == '+' || key == '=' || key == '-')) {
        // Ctrl with + (or the = key it shares) and -: the UI scale, a step at a time.
        LayoutSettings& layout = win.studio.layout.settings;
        layout.scale = stepScale(layout.scale, key == '-' ? -1 : +1);
    } else {
        studioKey(win.studio, key, win.heldModifiers, uiHasKeyboard());
    }
    changed(win);
}

void onKeyboardUp(unsigned char key, int x, int y) {
    WindowState& win = current();
    showFirstIf(win, keySlot(win, key));
    ImGui_ImplGLUT_KeyboardUpFunc(key, x, y);
    syncModifiers(win);
    changed(win);
}

void onSpecial(int key, int x, int y) {
    WindowState& win = current();
    showFirstIf(win, keySlot(win, 256 + key) || win.buttonUnseen);
    ImGui_ImplGLUT_SpecialFunc(key, x, y);
    keySlot(win, 256 + key) = true;
    win.heldModifiers = glutGetModifiers() | modifierBit(key);
    syncModifiers(win);
    if (modifierBit(key) == 0) {
        studioSpecialKey(win.studio, key, win.heldModifiers, uiHasKeyboard());
    }
    changed(win);
}

void onSpecialUp(int key, int x, int y) {
    WindowState& win = current();
    showFirstIf(win, keySlot(win, 256 + key));
    ImGui_ImplGLUT_SpecialUpFunc(key, x, y);
    win.heldModifiers = glutGetModifiers() & ~modifierBit(key);
    syncModifiers(win);
    changed(win);
}

void onMouse(int button, int state, int x, int y) {
    WindowState& win = current();
    win.heldModifiers = glutGetModifiers();
    // A release waits for a frame that shows where the pointer went, so a drag ends there.
    showFirstIf(win, win.buttonUnseen || (state == GLUT_UP && win.pointerUnseen));
    const bool overUi = overPanels(x, y);
    ImGui_ImplGLUT_MouseFunc(button, state, x, y);
    win.buttonUnseen = true;
    syncModifiers(win);
    // Where the press is, not ImGui's last frame, decides: that frame may predate the move.
    studioMouseButton(win.studio, button, state == GLUT_DOWN, x, y, win.heldModifiers,
                      glutGet(GLUT_ELAPSED_TIME), overUi);
    changed(win);
}

void onMotion(int x, int y) {
    WindowState& win = current();
    showFirstIf(win, win.buttonUnseen); // the press is seen where it happened
    ImGui_ImplGLUT_MotionFunc(x, y);
    win.pointerUnseen = true;
    studioMotion(win.studio, x, y, win.heldModifiers);
    changed(win);
}

void onWheel(int wheel, int direction, int x, int y) {
    WindowState& win = current();
    ImGui_ImplGLUT_MouseWheelFunc(wheel, direction, x, y);
    studioWheel(win.studio.input, direction, x, y, overPanels(x, y));
    changed(win);
}

} // namespace

int runStudio(int argc, char** argv, double seconds, const OutputPaths& outputs) {
    // The studio of this run, over app/'s scene record; it lives until the process ends.
    WindowState win(scene);
    win.studio.files.setOutputs(outputs);
    // Each printed line reaches a file or a pipe as soon as it is printed, and the log panel.
    if (!win.studio.log.teeStandardOutput()) {
        std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    }
    installExitHandlers();
    win.secondsLimit = seconds;
    // Before GLUT opens its connection: the clipboard's thread makes Xlib safe for threads.
    const bool clipboard = startClipboard();

    glutInit(&argc, argv);
    // Within the screen's work area, frame and all (the frame as assumed until the window
    // manager says; the watch then fits it once more); the UI scale from the X server's DPI.
    const ScreenFacts screen = readScreenFacts();
    win.workArea = screen.ok ? screen.work : ScreenBox{0, 0, 1 << 15, 1 << 15};
    win.fitChecks = 50; // five seconds of the watch
    const ScreenBox placed = placeWindow(win.workArea, kAssumedFrame, 120, 80, 1680, 800);
    glutInitWindowPosition(placed.x, placed.y);
    glutInitWindowSize(placed.w, placed.h);
    win.studio.layout.settings.scale = scaleForDpi(screen.dpi);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    win.window = glutCreateWindow(kStudioTitle);
    glutSetWindowData(&win); // before any callback can run
    setWindowClass(kStudioInstanceName, kStudioClassName);
    // GLUT's connection is open: the handler is set again, over any GLUT or GL set meanwhile,
    // and passes that connection's errors on to it.
    installXErrorHandler(clipboardConnection());

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;              // no imgui.ini in the working directory
    io.ConfigInputTextCursorBlink = false; // a blinking cursor would need frames while idle
    io.ConfigDragClickToInputText = true;  // one click (no drag) into a drag field types into it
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
    glutTimerFunc(kWatchMilliseconds, onWatch, win.window);

    // A detached stylus turns no arm's hand.
    setSolverHooks(SolverHooks{nullptr, nullptr, stylusAttached});
    // The first frame installs the idle callback for them.
    win.studio.scene.hapticsActive = startHaptics();

    glutMainLoop();
    std::printf("Program Ended\n");
    win.studio.log.restoreStandardOutput(); // before the log it writes into goes
    return 0;
}

} // namespace tolvane::studio
