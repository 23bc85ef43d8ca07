// SPDX-License-Identifier: Apache-2.0
// Start-up of the viewer, and the pause between animated solver passes.
#include "app/viewer.hpp"

#include <GL/glut.h>

#include <chrono>
#include <cstdio>

#include "app/arm_solves.hpp"
#include "app/frame_loop.hpp"
#include "app/input.hpp"
#include "app/menu.hpp"
#include "app/scene_state.hpp"
#include "app/window_class.hpp"
#include "haptics/haptic_session.hpp"
#include "kinematics/ccd_solver.hpp"

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include <GL/glx.h>

namespace tolvane {

namespace {

// Whether `event` is the window manager's request to close a window: the WM_DELETE_WINDOW
// message of the WM_PROTOCOLS protocol, whose atoms `atoms` points to.
Bool isCloseRequest(Display*, XEvent* event, XPointer atoms) {
    const Atom* protocols = reinterpret_cast<const Atom*>(atoms);
    return event->type == ClientMessage && event->xclient.message_type == protocols[0] &&
           event->xclient.format == 32 &&
           static_cast<Atom>(event->xclient.data.l[0]) == protocols[1];
}

// Whether a close request from the window manager has reached GLUT's X connection. The request
// is taken out of the queue; every other event stays there, in its order, for GLUT.
bool closeRequested(Display* display) {
    static Atom atoms[2] = {XInternAtom(display, "WM_PROTOCOLS", False),
                            XInternAtom(display, "WM_DELETE_WINDOW", False)};
    XEvent event;
    return XCheckIfEvent(display, &event, isCloseRequest, reinterpret_cast<XPointer>(atoms)) ==
           True;
}

// The pause between animated passes. It ends early, taking the exit path, when a quit signal
// arrives or the window manager asks to close the window (as GLUT would once the solve ended):
// it waits on GLUT's X connection and looks through each event that comes in for a close
// request. Keys and other events wait for the solve.
void pauseMilliseconds(int ms) {
    using Clock = std::chrono::steady_clock;
    Display* display = glXGetCurrentDisplay();
    const int connection = display != nullptr ? ConnectionNumber(display) : -1;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        exitIfSignalled();
        if (display != nullptr && closeRequested(display)) {
            exitViewer();
        }
        const Clock::duration left = end - Clock::now();
        if (left <= Clock::duration::zero()) {
            return;
        }
        // Rounded up, so that the last wait does not end just short of the end.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(left);
        waitReadable(connection, static_cast<int>(wait.count()));
    }
}

} // namespace

int runViewer(int argc, char** argv) {
    // Each printed line reaches a file or a pipe as soon as it is printed, not at exit.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    installExitHandlers();

    glutInit(&argc, argv);
    glutInitWindowPosition(400, 300);
    glutInitWindowSize(800, 600);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Tolvane");
    setWindowClass();

    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(specialKey);
    glutIdleFunc(display);
    glutMotionFunc(mouseMotion);
    glutMouseFunc(mouseButton);

    // An animated solve redraws the whole scene after every pass and then waits.
    SolverHooks hooks;
    hooks.redraw = display;
    hooks.pause = pauseMilliseconds;
    setSolverHooks(hooks);

    buildMenu();
    scene.hapticsActive = startHaptics();

    glutMainLoop();
    std::printf("Program Ended\n");
    return 0;
}

} // namespace tolvane
