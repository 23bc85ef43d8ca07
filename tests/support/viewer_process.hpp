// End-to-end helpers: start the real viewer binary, drive it with real X events through
// xdotool (XTEST), read its console output and its window's pixels.
#pragma once

#include <string>
#include <vector>

namespace tolvane::test {

// Path of a built executable next to the tests (set by CMake), e.g. builtBinary("tolvane").
std::string builtBinary(const std::string& name);

// Runs a shell command and returns its standard output (trailing newline removed).
std::string runCommand(const std::string& command);

// How a viewer process is started beyond its binary.
struct ViewerLaunch {
    std::vector<std::string> args;   // command-line arguments after the binary
    std::string workDir;             // working directory; empty: a temp dir of its own
    std::vector<int> ignoredSignals; // ignored when the viewer starts, as nohup leaves SIGHUP
};

class ViewerProcess {
  public:
    // Starts `binary` with `args`, standard output and standard error captured to files, in
    // `workDir` (empty: a temp dir).
    explicit ViewerProcess(const std::string& binary, const std::string& workDir = "",
                           const std::vector<std::string>& args = {});
    // The same with ignored signals too. Every other signal the viewer handles starts with its
    // default action, whatever the test process does.
    ViewerProcess(const std::string& binary, const ViewerLaunch& launch);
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
    // Sends `sig` to the process; false when it has ended already.
    bool signal(int sig) const;
    // Process id while it runs, -1 after waitForExit.
    int pid() const { return pid_; }
    // Everything the process has written to standard output so far.
    std::string output() const;
    // Everything the process has written to standard error so far.
    std::string errorOutput() const;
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
    std::string errorPath_;
    bool ownsDir_ = false;
};

// Size of a window as X reports it.
struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};
WindowGeometry windowGeometry(unsigned long window);

// RGB pixels of a window's visible contents, row by row from the top (3 bytes a pixel).
struct WindowImage {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // Pixel (x, y) from the top-left as 0xRRGGBB.
    unsigned pixel(int x, int y) const;
};
WindowImage captureWindow(unsigned long window);

// Writes an image as an 8-bit RGB PNG; false when the file cannot be written.
bool writePng(const std::string& path, const WindowImage& image);

} // namespace tolvane::test
