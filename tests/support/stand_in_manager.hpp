// SPDX-License-Identifier: Apache-2.0
// A window manager of the tests' own that breaks the rules in one way: it holds the root
// window's substructure redirection, as a manager does, and answers map requests as its quirk
// says. It records when windows were asked to be mapped and when they were mapped, so that a
// test can tell how long a program's start waited on it. Run it on a PrivateDisplay.
#pragma once

#include <chrono>
#include <map>
#include <mutex>

using XEvent = union _XEvent;
struct _XDisplay;

#include "tests/support/wakeable_thread.hpp"

namespace tolvane::test {

class StandInManager {
  public:
    using Clock = std::chrono::steady_clock;

    enum class Quirk {
        // Takes a window in at its first map request (maps it, WM_STATE NormalState), lets it
        // go when it is withdrawn (WM_STATE WithdrawnState), and ignores every later map
        // request of that window.
        IgnoresRemap,
        // Maps every window it is asked to map, and never sets WM_STATE.
        NeverSetsState,
    };

    // What the manager saw of one top-level window.
    struct Seen {
        Clock::time_point firstMapRequest{}; // the first map request of the window
        Clock::time_point lastMapped{};      // its latest map (MapNotify)
        bool mapped = false;                 // mapped now (no unmap since the latest map)
        int mapRequests = 0;                 // map requests it was sent
        int unmaps = 0;                      // unmaps seen
    };

    // Starts the manager on $DISPLAY; ok() tells whether it holds the redirection. While it
    // runs, X errors of the whole test process are ignored (windows come and go under it).
    explicit StandInManager(Quirk quirk);
    // Stops the manager and closes its connection.
    ~StandInManager();
    StandInManager(const StandInManager&) = delete;
    StandInManager& operator=(const StandInManager&) = delete;

    bool ok() const { return ok_; }
    // The first window that was asked to be mapped; 0 while none has been.
    unsigned long firstWindow() const;
    // What the manager saw of `window` so far.
    Seen seen(unsigned long window) const;

  private:
    // The manager's event loop, on its thread.
    void serve();
    // Answers one event.
    void handle(const XEvent& event);
    // Sets the window's WM_STATE to `state`.
    void setState(unsigned long window, long state);

    Quirk quirk_;
    _XDisplay* display_ = nullptr;
    unsigned long wmState_ = 0; // the WM_STATE atom
    bool ok_ = false;
    mutable std::mutex mutex_;
    std::map<unsigned long, Seen> seen_;
    unsigned long first_ = 0;
    void* previousHandler_ = nullptr; // the X error handler before this one
    WakeableThread thread_;
};

} // namespace tolvane::test
