// SPDX-License-Identifier: Apache-2.0
// WM_CLASS through Xlib on the window GLUT created: GLUT itself has no call for it.
#include "app/window_class.hpp"

#include <GL/glx.h>
#include <X11/Xutil.h>

namespace tolvane {

bool setWindowClass() {
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (display == nullptr || window == 0) {
        return false;
    }
    // XClassHint's fields are not const; Xlib only reads them.
    XClassHint hint;
    hint.res_name = const_cast<char*>(kWindowInstanceName);
    hint.res_class = const_cast<char*>(kWindowClassName);
    XSetClassHint(display, window, &hint);
    XFlush(display);
    return true;
}

} // namespace tolvane
