// SPDX-License-Identifier: Apache-2.0
// Requests for the CLIPBOARD selection from a connection of the test's own.
#include "tests/support/x_clipboard.hpp"

#include "tests/support/wait_until.hpp"

// Xlib last: its macros (None, Bool) would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tolvane::test {

std::string clipboardContent(double seconds) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        return "";
    }
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom property = XInternAtom(d, "TOLVANE_TEST_PASTE", False);
    XConvertSelection(d, clipboard, utf8, property, w, CurrentTime);
    XFlush(d);
    std::string content;
    XEvent event;
    const bool answered = waitFor(
        [&] { return XCheckTypedWindowEvent(d, w, SelectionNotify, &event) == True; }, seconds);
    if (answered && event.xselection.property != 0) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, property, 0, 1 << 24, False, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            content.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
        }
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
    return content;
}

bool clipboardOwned() {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        return false;
    }
    const bool owned = XGetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False)) != 0;
    XCloseDisplay(d);
    return owned;
}

bool askClipboardIntoAWindowThatGoes(const char* target) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        return false;
    }
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom asked = XInternAtom(d, target, False);
    const Atom property = XInternAtom(d, "TOLVANE_TEST_GONE", False);
    XSync(d, False);
    // No other client's request runs between the two: the window is gone before the owner can
    // answer into it.
    XGrabServer(d);
    XConvertSelection(d, clipboard, asked, property, w, CurrentTime);
    XDestroyWindow(d, w);
    XUngrabServer(d);
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

} // namespace tolvane::test
