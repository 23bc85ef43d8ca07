// End-to-end helpers: start the real viewer binary, drive it with real X events through
// xdotool (XTEST), read its console output and its window's pixels.
#pragma once

#include <string>
#include <vector>

#include "tools/window_capture.hpp"

namespace tolvane::test {

// Path of a built executable next to the tests (set by CMake), e.g. builtBinary("tolvane").
std::string builtBinary(const std::string& name);

// Runs a shell command and returns its standard output (trailing newline removed).
std::string runCommand(const std::string& command);

class ViewerProcess {
  public:
    // Starts `binary` with standard output captured to a file, in `workDir` (empty: a temp dir).
    explicit ViewerProcess(const std::string& binary, const std::string& workDir = "");
    ~ViewerProcess();
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    // Waits until the window titled `title` is mapped; returns its X window id (0 on timeout).
    unsigned long waitForWindow(const std::string& title = "Tolvane", double seconds = 20);
    // Sends key names (xdotool syntax, e.g. "Escape", "numbersign") as real key events.
    void key(const std::string& keys);
    // Types literal text as real key events.
    void type(const std::string& text);
    // Moves the pointer to window pixel (x, y) of the viewer window.
    void moveTo(int x, int y);
    // Presses (down) or releases (up) mouse button 1..3 at the current pointer position.
    void mouseDown(int button);
    void mouseUp(int button);
    // Waits for the process to end; returns its exit code, or -1 if it is still running after
    // `seconds` (then it is killed).
    int waitForExit(double seconds = 20);
    // Everything the process has written to standard output so far.
    std::string output() const;
    // Waits until the output contains `text`; false on timeout.
    bool waitForOutput(const std::string& text, double seconds = 20) const;
    // The window id found by waitForWindow.
    unsigned long window() const { return window_; }
    const std::string& workDir() const { return workDir_; }

  private:
    int pid_ = -1;
    unsigned long window_ = 0;
    std::string workDir_;
    std::string outputPath_;
    bool ownsDir_ = false;
};

// Window geometry, pixels and PNG files, from the capture library.
using capture::captureWindow;
using capture::WindowGeometry;
using capture::windowGeometry;
using capture::WindowImage;
using capture::writePng;

} // namespace tolvane::test
