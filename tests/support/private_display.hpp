// SPDX-License-Identifier: Apache-2.0
// An X server of a test's own: a fresh Xvfb, optionally with the openbox window manager on it,
// that the test may close windows on or kill without touching the display the other tests share.
#pragma once

#include <string>

namespace tolvane::test {

class PrivateDisplay {
  public:
    // Starts Xvfb on a free display number and points DISPLAY at it for this process and the
    // processes it starts; ok() tells whether it came up. `screen`: Xvfb's WIDTHxHEIGHTxDEPTH.
    explicit PrivateDisplay(const std::string& screen = "2000x1200x24");
    // Stops what is still running and restores DISPLAY.
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool ok() const { return serverPid_ > 0; }
    // ":N".
    const std::string& name() const { return name_; }

    // Starts openbox and waits until it manages the screen; false when it does not.
    bool startWindowManager(double seconds = 20);
    // Waits until the window manager has taken `window` under its care (WM_STATE is set).
    bool waitManaged(unsigned long window, double seconds = 20) const;
    // Asks the window manager to close `window`, as its close button does (_NET_CLOSE_WINDOW).
    bool closeThroughWindowManager(unsigned long window) const;
    // Kills the X server at once (SIGKILL) and waits for it to end.
    void killServer();

  private:
    int serverPid_ = -1;
    int managerPid_ = -1;
    std::string name_;
    std::string previousDisplay_;
    bool hadDisplay_ = false;
};

} // namespace tolvane::test
