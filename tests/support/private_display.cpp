// SPDX-License-Identifier: Apache-2.0
#include "tests/support/private_display.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "tests/support/wait_until.hpp"

namespace tolvane::test {

namespace {

// Whether `window` on the current display carries the property `name`.
bool hasProperty(unsigned long window, const char* name, bool onRoot = false) {
    // Each call opens its own connection to whatever DISPLAY names at that moment, so a caller can
    // poll this without holding a connection.
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        return false;
    }
    const Atom property = XInternAtom(d, name, False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const Window w = onRoot ? DefaultRootWindow(d) : Window(window);
    // One 32-bit unit is enough to learn that the property exists. The call also succeeds for a
    // missing property and then sets the type to None, so both are tested.
    const bool found = XGetWindowProperty(d, w, property, 0, 1, False, AnyPropertyType, &type,
                                          &format, &items, &after, &data) == Success &&
                       type != None;
    if (data != nullptr) {
        XFree(data);
    }
    XCloseDisplay(d);
    return found;
}

int startProcess(const char* const argv[], int displayFd = -1) {
    const int pid = fork();
    if (pid == 0) {
        // Xvfb's arguments name descriptor 3, so the pipe's write end has to sit there before the
        // exec.
        if (displayFd >= 0) {
            dup2(displayFd, 3);
        }
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        dup2(devNull, 2);
        execvp(argv[0], const_cast<char* const*>(argv));
        // Reached only when the exec failed; _exit keeps the child from running the parent's exit
        // handlers or flushing its copied stdio buffers.
        _exit(127);
    }
    return pid;
}

// Reaps the child and sets the caller's pid to -1, so a second stop does nothing.
void stopProcess(int& pid, int sig) {
    if (pid > 0) {
        kill(pid, sig);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

} // namespace

PrivateDisplay::PrivateDisplay(const std::string& screen) {
    if (const char* d = std::getenv("DISPLAY")) {
        hadDisplay_ = true;
        previousDisplay_ = d;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        return;
    }
    const char* const argv[] = {"Xvfb",         "-displayfd", "3",         "-screen", "0",
                                screen.c_str(), "-noreset",   "-nolisten", "tcp",     nullptr};
    serverPid_ = startProcess(argv, fds[1]);
    // With the parent's copy closed, the read below meets end of file if Xvfb dies early, instead
    // of waiting out the timeout.
    close(fds[1]);
    // Xvfb writes its display number to the descriptor once it accepts clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    // The 30 s limit applies to each byte. The bytes "99\n" leave number at "99", and name_
    // becomes ":99".
    while (poll(&p, 1, 30000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        stopProcess(serverPid_, SIGKILL);
        return;
    }
    name_ = ":" + number;
    setenv("DISPLAY", name_.c_str(), 1);
}

PrivateDisplay::~PrivateDisplay() {
    // The manager goes first, while the server it is connected to still runs.
    stopProcess(managerPid_, SIGTERM);
    stopProcess(serverPid_, SIGTERM);
    if (hadDisplay_) {
        setenv("DISPLAY", previousDisplay_.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

bool PrivateDisplay::startWindowManager(double seconds) {
    const char* const argv[] = {"openbox", "--sm-disable", nullptr};
    // openbox finds the server through the DISPLAY that the constructor set. If it cannot be
    // executed, that shows only as the wait below running out.
    managerPid_ = startProcess(argv);
    // An EWMH window manager announces itself on the root window.
    return waitFor([] { return hasProperty(0, "_NET_SUPPORTING_WM_CHECK", true); }, seconds);
}

bool PrivateDisplay::waitManaged(unsigned long window, double seconds) const {
    return waitFor([window] { return hasProperty(window, "WM_STATE"); }, seconds);
}

bool PrivateDisplay::closeThroughWindowManager(unsigned long window) const {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        return false;
    }
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = CurrentTime;
    e.xclient.data.l[1] = 2; // the request comes from a pager or similar tool
    // The window manager listens on the root window with these masks, so the request goes there
    // and not to the window itself. A true result means the request was sent, not that the window
    // has closed.
    const Status sent = XSendEvent(d, DefaultRootWindow(d), False,
                                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(d, False);
    XCloseDisplay(d);
    return sent != 0;
}

void PrivateDisplay::killServer() {
    // ok() is false from here on, while DISPLAY keeps naming the dead server until the destructor
    // restores it.
    stopProcess(serverPid_, SIGKILL);
}

} // namespace tolvane::test
