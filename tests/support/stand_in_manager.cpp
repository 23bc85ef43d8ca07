// SPDX-License-Identifier: Apache-2.0
#include "tests/support/stand_in_manager.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

namespace tolvane::test {

namespace {

// Xlib's own handler ends the process on an error. This one lets a request that names a window
// destroyed in the meantime fail without effect.
int ignoreError(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

// Each early return leaves ok_ false and the thread not started.
StandInManager::StandInManager(Quirk quirk) : quirk_(quirk) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr || !thread_.open()) {
        return;
    }
    previousHandler_ = reinterpret_cast<void*>(XSetErrorHandler(ignoreError));
    wmState_ = XInternAtom(display_, "WM_STATE", False);
    XSelectInput(display_, DefaultRootWindow(display_),
                 SubstructureRedirectMask | SubstructureNotifyMask);
    // A refused selection is reported as an X error, not by a return value, and ignoreError drops
    // it, so the mask is read back below.
    XSync(display_, False);
    // Only one client may hold the redirection: it is this one when the root reports it held.
    XWindowAttributes root{};
    ok_ = XGetWindowAttributes(display_, DefaultRootWindow(display_), &root) != 0 &&
          (root.your_event_mask & SubstructureRedirectMask) != 0;
    if (ok_) {
        thread_.start([this] { serve(); });
    }
}

StandInManager::~StandInManager() {
    // The loop must end before the display is closed, since serve() and handle() use it. The old
    // handler returns last, so errors that arrive during the close are still ignored.
    thread_.stop();
    if (display_ != nullptr) {
        XCloseDisplay(display_);
        XSetErrorHandler(reinterpret_cast<XErrorHandler>(previousHandler_));
    }
}

unsigned long StandInManager::firstWindow() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return first_;
}

StandInManager::Seen StandInManager::seen(unsigned long window) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = seen_.find(window);
    // The caller gets a copy made under the lock. An unknown window gives zero counts and no new
    // entry.
    return found != seen_.end() ? found->second : Seen{};
}

void StandInManager::serve() {
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {thread_.wakeFd(), POLLIN, 0}};
    for (;;) {
        // Xlib may already have read events into its own queue, where poll() cannot see them, so
        // the queue is emptied before each wait.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            handle(event);
        }
        XFlush(display_);
        if (poll(fds, 2, -1) < 0 || fds[1].revents != 0) {
            return;
        }
    }
}

void StandInManager::handle(const XEvent& event) {
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> lock(mutex_);
    switch (event.type) {
    case MapRequest: {
        const Window window = event.xmaprequest.window;
        Seen& s = seen_[window];
        // The old count is compared: the first request sees 0 and leaves 1, which the IgnoresRemap
        // branch below answers. A second one leaves 2 and is not mapped.
        if (s.mapRequests++ == 0) {
            s.firstMapRequest = now;
            if (first_ == 0) {
                first_ = window;
            }
        }
        if (quirk_ == Quirk::NeverSetsState) {
            XMapWindow(display_, window);
        } else if (s.mapRequests == 1) {
            XMapWindow(display_, window);
            setState(window, NormalState);
        }
        break;
    }
    case ConfigureRequest: {
        const XConfigureRequestEvent& r = event.xconfigurerequest;
        XWindowChanges changes{};
        changes.x = r.x;
        changes.y = r.y;
        changes.width = r.width;
        changes.height = r.height;
        changes.border_width = r.border_width;
        changes.sibling = r.above;
        changes.stack_mode = r.detail;
        // Under redirection the server leaves the change to the manager. The mask picks the fields
        // the client set; the others are not applied.
        XConfigureWindow(display_, r.window, static_cast<unsigned>(r.value_mask), &changes);
        break;
    }
    case MapNotify: {
        Seen& s = seen_[event.xmap.window];
        s.lastMapped = now;
        s.mapped = true;
        break;
    }
    case UnmapNotify: {
        // The real unmap and, for a withdrawn window, the synthetic one sent to the root.
        if (event.xunmap.send_event) {
            // Counting the synthetic event too would make one withdrawal two unmaps.
            break;
        }
        Seen& s = seen_[event.xunmap.window];
        s.mapped = false;
        ++s.unmaps;
        // A window mapped without a request, such as an override-redirect one, gets no WM_STATE.
        if (quirk_ == Quirk::IgnoresRemap && s.mapRequests > 0) {
            setState(event.xunmap.window, WithdrawnState);
        }
        break;
    }
    default:
        break;
    }
}

void StandInManager::setState(unsigned long window, long state) {
    // Xlib takes 32-bit property data as an array of long, even where long has 64 bits. The second
    // item is the icon window, here none.
    const long data[2] = {state, 0};
    XChangeProperty(display_, window, wmState_, wmState_, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data), 2);
}

} // namespace tolvane::test
