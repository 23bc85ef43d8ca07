// SPDX-License-Identifier: Apache-2.0
// WM_CLASS through Xlib on the window GLUT created: GLUT itself has no call for it, and maps the
// window before its caller could set it. The window is handed back and forth on a connection of
// its own, so GLUT's event queue sees only the ordinary map and unmap events.
#include "app/window_class.hpp"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>

#include "app/exit_path.hpp"

namespace tolvane {

namespace {

using Clock = std::chrono::steady_clock;

// How long the hand-over waits for the window manager to take the window in at first: a busy
// manager may take a while, and a window mapped past it while its map request waits could be
// left unmanaged or unmapped by it. A manager that shows the window counts at once.
constexpr std::chrono::milliseconds kManagerTakeIn{1000};
// How long it waits, from the hand-back on, for the manager to let the window go and show it
// again, all those steps together; then the window is mapped past the manager.
constexpr std::chrono::milliseconds kManagerWait{200};

// Whether a window manager runs on `display`'s default screen: someone has taken the root
// window's substructure redirection, so a map request goes to it and not to the server.
bool windowManagerRuns(Display* display) {
    XWindowAttributes root{};
    return XGetWindowAttributes(display, DefaultRootWindow(display), &root) != 0 &&
           (root.all_event_masks & SubstructureRedirectMask) != 0;
}

// The window handed back and forth, on the connection of the hand-over, and the time the
// hand-over ends by.
class HandOver {
  public:
    HandOver(Display* display, Window window)
        : display_(display), window_(window), wmState_(XInternAtom(display, "WM_STATE", False)),
          end_(Clock::now() + kManagerTakeIn) {
        XSelectInput(display_, window_,
                     PropertyChangeMask | StructureNotifyMask | VisibilityChangeMask);
    }

    // The window manager's state of the window (NormalState, IconicState) from its WM_STATE
    // property; WithdrawnState when there is none, which is also what a manager that let the
    // window go leaves.
    long managerState() const {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long state = WithdrawnState;
        if (XGetWindowProperty(display_, window_, wmState_, 0, 2, False, wmState_, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            if (format == 32 && count >= 1) {
                state = reinterpret_cast<long*>(data)[0];
            }
            XFree(data);
        }
        return state;
    }

    // Whether the window is mapped and all its ancestors are: it can be seen.
    bool viewable() const {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display_, window_, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    }

    // Waits until `done` holds, watching the window's properties and structure; false once the
    // hand-over's time is up. A quit signal during the wait takes the exit path.
    template <typename Done> bool waitUntil(Done done) {
        for (;;) {
            // Events first, so that a change arriving during the check below is not lost.
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
            }
            if (done()) {
                return true;
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end_ - Clock::now());
            if (left.count() <= 0) {
                return false;
            }
            waitReadable(ConnectionNumber(display_), static_cast<int>(left.count()));
        }
    }

    // Waits until the manager has the window under its care (`managed`) or has let it go. A
    // window the manager has shown is under its care, whether or not it set WM_STATE.
    bool waitForManager(bool managed) {
        return waitUntil(
            [&] { return (managerState() != WithdrawnState || viewable()) == managed; });
    }

    // Maps the window as the server does without a window manager, past a manager that keeps
    // it unmapped: the map is not redirected to the manager while the window overrides the
    // redirection. The flag is taken back at once, so that a later map goes to the manager.
    void mapPastManager() {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        XChangeWindowAttributes(display_, window_, CWOverrideRedirect, &attributes);
        XMapWindow(display_, window_);
        attributes.override_redirect = False;
        XChangeWindowAttributes(display_, window_, CWOverrideRedirect, &attributes);
        XSync(display_, False);
    }

    // Gives the waits from now on `wait` in all.
    void restartClock(std::chrono::milliseconds wait) { end_ = Clock::now() + wait; }

  private:
    Display* display_;
    Window window_;
    Atom wmState_;
    Clock::time_point end_;
};

// Hands `window` back to the window manager and maps it again, so that the manager takes it in
// anew and reads the class hint; a window the manager left unmapped at the end is mapped past it.
void handOver(Display* display, Window window) {
    HandOver w(display, window);
    // The manager may have read the window's class before the hint arrived. Once it has the
    // window, it is withdrawn (ICCCM 4.1.4) and, once the manager has let it go or the time is
    // up, mapped again.
    if (!w.waitForManager(true)) {
        // A manager that never took the window in: it is shown as it would be without one.
        if (!w.viewable()) {
            w.mapPastManager();
        }
        return;
    }
    w.restartClock(kManagerWait);
    XWithdrawWindow(display, window, DefaultScreen(display));
    XSync(display, False);
    w.waitForManager(false);
    XMapWindow(display, window);
    XSync(display, False);
    // Shown, or iconified by the manager (as -iconic asks for).
    if (!w.waitUntil([&] { return w.viewable() || w.managerState() == IconicState; })) {
        w.mapPastManager();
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
        handOver(own, window);
    }
    XCloseDisplay(own);
    return true;
}

} // namespace tolvane
