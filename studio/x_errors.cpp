// SPDX-License-Identifier: Apache-2.0
// The studio's X error handler and what it has dropped.
#include "studio/x_errors.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include <X11/Xlib.h>

namespace tolvane::studio {

namespace {

int onXError(Display* display, XErrorEvent* error);

// What the handler knows and keeps. Xlib calls a plain function with no room for a pointer of
// ours, so the one instance is reached through xErrors() below. The handler runs on the thread
// that reads the connection in error: the clipboard's thread for its own connection, the main
// thread for GLUT's.
class XErrorFilter {
  public:
    void install(Display* clipboard) {
        clipboard_.store(clipboard);
        const XErrorHandler before = XSetErrorHandler(onXError);
        if (before != onXError) {
            previous_.store(before);
        }
    }

    int handle(Display* display, XErrorEvent* error) {
        if (display == nullptr || display != clipboard_.load()) {
            const XErrorHandler previous = previous_.load();
            return previous != nullptr ? previous(display, error) : 0;
        }
        if (dropped_.fetch_add(1) == 0) {
            char name[128] = "";
            XGetErrorText(display, error->error_code, name, sizeof name);
            char line[320];
            std::snprintf(line, sizeof line,
                          "Clipboard: an answer to another program failed (X error %s, request "
                          "%d); dropped, as are any more such errors",
                          name, int(error->request_code));
            std::lock_guard<std::mutex> guard(lock_);
            line_ = line;
        }
        return 0; // dropped: the answer was for a window that has gone
    }

    std::string takeLine() {
        std::lock_guard<std::mutex> guard(lock_);
        std::string line;
        line.swap(line_);
        return line;
    }

  private:
    std::atomic<Display*> clipboard_{nullptr};
    std::atomic<XErrorHandler> previous_{nullptr};
    std::atomic<unsigned long> dropped_{0};
    std::mutex lock_;  // guards line_
    std::string line_; // the first dropped error's line until it is taken
};

XErrorFilter& xErrors() {
    static XErrorFilter filter;
    return filter;
}

int onXError(Display* display, XErrorEvent* error) {
    return xErrors().handle(display, error);
}

} // namespace

void installXErrorHandler(_XDisplay* clipboard) {
    xErrors().install(clipboard);
}

std::string takeXErrorLogLine() {
    return xErrors().takeLine();
}

} // namespace tolvane::studio
