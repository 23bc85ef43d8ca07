// SPDX-License-Identifier: Apache-2.0
// The studio's X error handler on real connections to the display: errors on the clipboard's
// connection are dropped and give one log line, errors on any other connection reach the handler
// that was set before (also one set between two installs, as GLUT may).
#include "studio/x_errors.hpp"

#include <gtest/gtest.h>

#include <string>

// Xlib last: its macros (None, Bool) would clash with GoogleTest's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tolvane::studio {
namespace {

int firstCalls = 0, laterCalls = 0;
int firstHandler(Display*, XErrorEvent*) {
    ++firstCalls;
    return 0;
}
int laterHandler(Display*, XErrorEvent*) {
    ++laterCalls;
    return 0;
}

// Sets a property on a window that no longer exists: the server answers BadWindow.
void writeIntoGoneWindow(Display* d, Window gone) {
    const unsigned char byte = 'x';
    XChangeProperty(d, gone, XA_STRING, XA_STRING, 8, PropModeReplace, &byte, 1);
    XSync(d, False);
}

TEST(XErrors, TheClipboardsErrorsAreDroppedWithOneLineAndOthersKeepTheirHandler) {
    Display* clipboard = XOpenDisplay(nullptr);
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(clipboard, nullptr);
    ASSERT_NE(other, nullptr);
    const Window gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    XDestroyWindow(other, gone);
    XSync(other, False);

    XSetErrorHandler(firstHandler);
    installXErrorHandler(clipboard);
    for (int i = 0; i < 3; ++i) {
        writeIntoGoneWindow(clipboard, gone);
    }
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(takeXErrorLogLine().rfind(
                  "Clipboard: an answer to another program failed (X error BadWindow", 0),
              0u);
    EXPECT_EQ(takeXErrorLogLine(), ""); // once, however many errors came
    writeIntoGoneWindow(other, gone);
    EXPECT_EQ(firstCalls, 1);

    // Set again over a handler set meanwhile, and again over itself: other connections' errors
    // reach the one set meanwhile, once each.
    XSetErrorHandler(laterHandler);
    installXErrorHandler(clipboard);
    installXErrorHandler(clipboard);
    writeIntoGoneWindow(other, gone);
    writeIntoGoneWindow(clipboard, gone);
    EXPECT_EQ(laterCalls, 1);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(takeXErrorLogLine(), "");

    XCloseDisplay(other);
    XCloseDisplay(clipboard);
}

} // namespace
} // namespace tolvane::studio
