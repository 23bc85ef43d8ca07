// SPDX-License-Identifier: Apache-2.0
// WM_CLASS through Xlib on the window GLUT created: GLUT itself has no call for it, and maps the
// window before its caller could set it. The window is handed back and forth on a connection of
// its own, so GLUT's event queue sees only the ordinary map and unmap events.
#include "app/window_class.hpp"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>

namespace tolvane {

namespace {

using Clock = std::chrono::steady_clock;

// How long each step waits for the window manager.
constexpr std::chrono::milliseconds kManagerWait{1000};

// Whether a window manager runs on `display`'s default screen: someone has taken the root
// window's substructure redirection, so a map request goes to it and not to the server.
bool windowManagerRuns(Display* display) {
    XWindowAttributes root{};
    return XGetWindowAttributes(display, DefaultRootWindow(display), &root) != 0 &&
           (root.all_event_masks & SubstructureRedirectMask) != 0;
}

// The window manager's state of `window` (NormalState, IconicState) from its WM_STATE property;
// WithdrawnState when there is none, which is also what a manager that let the window go leaves.
long managerState(Display* display, Window window, Atom wmState) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long state = WithdrawnState;
    if (XGetWindowProperty(display, window, wmState, 0, 2, False, wmState, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        if (format == 32 && count >= 1) {
            state = reinterpret_cast<long*>(data)[0];
        }
        XFree(data);
    }
    return state;
}

// Waits until `window` is under the window manager's care (`managed`) or has been let go (not
// `managed`), watching its WM_STATE property; false after kManagerWait.
bool waitForManager(Display* display, Window window, Atom wmState, bool managed) {
    const Clock::time_point end = Clock::now() + kManagerWait;
    for (;;) {
        // Events first, so that a change arriving during the check below is not lost.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        if ((managerState(display, window, wmState) != WithdrawnState) == managed) {
            return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left));
    }
}

} // namespace

bool setWindowClass(const char* instanceName, const char* className) {
    Display* glut = glXGetCurrentDisplay();
    const Window window = glXGetCurrentDrawable();
    if (glut == nullptr || window == 0) {
        return false;
    }
    // XClassHint's fields are not const; Xlib only reads them.
    XClassHint hint;
    hint.res_name = const_cast<char*>(instanceName);
    hint.res_class = const_cast<char*>(className);
    XSetClassHint(glut, window, &hint);
    // Everything GLUT has asked for so far (the window and its map request) reaches the server
    // before the window is handed back and forth below.
    XSync(glut, False);

    Display* own = XOpenDisplay(DisplayString(glut));
    if (own == nullptr) {
        return true;
    }
    if (windowManagerRuns(own)) {
        const Atom wmState = XInternAtom(own, "WM_STATE", False);
        XSelectInput(own, window, PropertyChangeMask);
        // The manager may have read the window's class before the hint arrived. Once it has
        // the window, it is withdrawn (ICCCM 4.1.4) and, once the manager has let it go,
        // mapped again: the manager takes it in anew and reads the hint this time.
        if (waitForManager(own, window, wmState, true)) {
            XWithdrawWindow(own, window, DefaultScreen(own));
            XSync(own, False);
            if (waitForManager(own, window, wmState, false)) {
                XMapWindow(own, window);
                XSync(own, False);
                waitForManager(own, window, wmState, true);
            } else {
                XMapWindow(own, window);
            }
        }
    }
    XCloseDisplay(own);
    return true;
}

} // namespace tolvane
