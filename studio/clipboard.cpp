// SPDX-License-Identifier: Apache-2.0
// The CLIPBOARD selection, served by a thread on an X connection of its own.
#include "studio/clipboard.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "studio/x_errors.hpp"

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tolvane::studio {

namespace {

// Shared by the main thread and the clipboard's, which serves the process's one selection from
// its start until the process ends: kept here for the process, not in the studio's state.
std::mutex lock;  // guards `text` and `wantOwnership`
std::string text; // the clipboard's content
bool wantOwnership = false;
int wakeRead = -1, wakeWrite = -1; // wakes the thread for a new copy

Display* display = nullptr;
Window window = 0;
Atom clipboard = 0, utf8 = 0, targets = 0, textAtom = 0;

// Answers one request for the selection's content in `target`, or refuses it (property None).
void answer(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // An old client names no property: the target's name is used then.
    reply.property = request.property != 0 ? request.property : request.target;
    if (request.target == targets) {
        const Atom offered[4] = {targets, utf8, XA_STRING, textAtom};
        XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 4);
    } else if (request.target == utf8 || request.target == XA_STRING ||
               request.target == textAtom) {
        std::string copy;
        {
            std::lock_guard<std::mutex> guard(lock);
            copy = text;
        }
        const Atom type = request.target == XA_STRING ? XA_STRING : utf8;
        XChangeProperty(display, request.requestor, reply.property, type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(copy.data()), int(copy.size()));
    } else {
        reply.property = 0; // None: not a form the clipboard is given in
    }
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
}

void serve() {
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionRequest) {
                answer(event.xselectionrequest);
            }
        }
        XFlush(display);
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeRead, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            continue; // a signal: look again
        }
        if ((fds[1].revents & POLLIN) != 0) {
            char drained[64];
            while (read(wakeRead, drained, sizeof drained) > 0) {
            }
            bool own = false;
            {
                std::lock_guard<std::mutex> guard(lock);
                own = wantOwnership;
                wantOwnership = false;
            }
            if (own) {
                XSetSelectionOwner(display, clipboard, window, CurrentTime);
            }
        }
        if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) {
            return; // the X server has gone: the studio's own connection ends the process
        }
    }
}

} // namespace

bool startClipboard() {
    if (display != nullptr) {
        return true;
    }
    XInitThreads();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    // Before the thread reads the connection: an answer into a window that has gone fails
    // there, and Xlib's own handler would end the studio.
    installXErrorHandler(display);
    wakeRead = fds[0];
    wakeWrite = fds[1];
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    clipboard = XInternAtom(display, "CLIPBOARD", False);
    utf8 = XInternAtom(display, "UTF8_STRING", False);
    targets = XInternAtom(display, "TARGETS", False);
    textAtom = XInternAtom(display, "TEXT", False);
    XFlush(display);
    std::thread(serve).detach(); // runs until the process ends
    return true;
}

void setClipboardText(const char* value) {
    {
        std::lock_guard<std::mutex> guard(lock);
        text = value != nullptr ? value : "";
        wantOwnership = true;
    }
    if (wakeWrite >= 0) {
        const ssize_t written = write(wakeWrite, "", 1);
        static_cast<void>(written); // a full pipe wakes the thread just as well
    }
}

_XDisplay* clipboardConnection() {
    return display;
}

std::string clipboardText() {
    std::lock_guard<std::mutex> guard(lock);
    return text;
}

} // namespace tolvane::studio
