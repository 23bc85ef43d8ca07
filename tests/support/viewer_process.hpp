// SPDX-License-Identifier: Apache-2.0
// End-to-end helpers: start the real viewer binary, drive it with real X events through
// xdotool (XTEST), read its console output and its window's pixels.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/text_file.hpp"
#include "tools/window_capture.hpp"

namespace tolvane::test {

// Path of a built executable next to the tests (set by CMake), e.g. builtBinary("tolvane").
std::string builtBinary(const std::string& name);

// Runs a shell command and returns its standard output (trailing newline removed).
std::string runCommand(const std::string& command);

// A temporary folder of the test's own, removed at the end unless the test failed (then its
// screenshots and logs stay for a look). The path is empty when it could not be made.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    // Writes `content` to the file `name` in the folder; false when it cannot.
    bool write(const std::string& name, const std::string& content) const;

  private:
    std::string path_;
};

// Where the viewer's standard output or standard error goes.
enum class Console {
    Log,      // a log file in the working directory, read by output() and errorOutput()
    Closed,   // closed, as the shell's >&- leaves it
    Pipe,     // a pipe that the test reads with readConsole() and may close with closeConsole()
    FullDisk, // /dev/full: every write fails with ENOSPC
    Stalled,  // a pipe of one page, full before the viewer starts, that nobody reads
    ReadOnly, // the read end of a pipe whose writer stays and writes nothing (`sleep 9 | x 1<&0`)
};

// How a viewer process is started beyond its binary.
struct ViewerLaunch {
    std::vector<std::string> args;   // command-line arguments after the binary
    std::string workDir;             // working directory; empty: a temp dir of its own
    std::vector<int> ignoredSignals; // ignored when the viewer starts, as nohup leaves SIGHUP
    std::vector<std::string> env;    // NAME=VALUE, added to the viewer's environment
    Console out = Console::Log;      // standard output
    Console err = Console::Log;      // standard error (on the same pipe as output when both are)
};

// A viewer process on the X display. Its standard output and standard error go to files in its
// working directory, as a log would; the viewer's console is line-buffered, so each line can be
// waited for as it is printed. Input goes through the X server, which hands the viewer its
// events in the order they were sent, so a sequence of keys and pointer actions needs no pauses
// between its steps.
class ViewerProcess {
  public:
    // Starts `binary` with `args` in `workDir` (empty: a temporary folder of its own, removed at
    // the end).
    explicit ViewerProcess(const std::string& binary, const std::string& workDir = "",
                           const std::vector<std::string>& args = {});
    // The same with ignored signals too. Every other signal the viewer handles starts with its
    // default action, whatever the test process does.
    ViewerProcess(const std::string& binary, const ViewerLaunch& launch);
    ~ViewerProcess();
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    // Waits until the window titled `title` is mapped and shows its first drawn frame, then
    // puts the pointer inside it (keyboard focus follows the pointer on a bare X server).
    // Returns its X window id, 0 on timeout.
    unsigned long waitForWindow(const std::string& title = "Tolvane", double seconds = 60);
    // Sends key names (xdotool syntax, e.g. "Escape", "numbersign") as real key events.
    void key(const std::string& keys);
    // Types literal text as real key events.
    void type(const std::string& text);
    // Moves the pointer to window pixel (x, y) of the viewer window.
    void moveTo(int x, int y);
    // Presses (down) or releases (up) mouse button 1..3 at the current pointer position.
    void mouseDown(int button);
    void mouseUp(int button);
    // Waits until every event sent so far has been handled and a frame drawn after it: sends
    // "#" and waits for its angle line, twice. The viewer handles its pending events, then draws
    // a frame, then looks for events again, so the second "#" (sent after the first was seen)
    // is handled only after the frame that followed the first. Prints two angle lines (the
    // studio, while its panels have the keyboard, two lines that it did not take "#"); false on
    // timeout.
    bool waitUntilDrawn(double seconds = 60);
    // Waits for the process to end; returns its exit code, or -1 if it is still running after
    // `seconds` (then it is killed).
    int waitForExit(double seconds = 60);
    // Sends `sig` to the process; false when it has been reaped by waitForExit already.
    bool signal(int sig) const;
    // Reads the console pipe until what came holds `text`; false on timeout or at its end.
    bool readConsole(const std::string& text, double seconds = 60);
    // What readConsole has read from the console pipe so far.
    const std::string& console() const { return fromConsole_; }
    // Closes the test's end of the console pipe: the viewer's writes to it fail from now on.
    void closeConsole();
    // The peak resident memory of the whole run, KiB, once waitForExit has seen the process
    // end; -1 before.
    long peakKiB() const { return peakKiB_; }
    // Process id while it runs, -1 after waitForExit.
    int pid() const { return pid_; }
    // Everything the process has written to standard output so far.
    std::string output() const;
    // Everything the process has written to standard error so far.
    std::string errorOutput() const;
    // Waits until the output contains `text` `times` times or more; false on timeout.
    bool waitForOutput(const std::string& text, double seconds = 60, int times = 1) const;
    // The window id found by waitForWindow.
    unsigned long window() const { return window_; }
    const std::string& workDir() const { return workDir_; }

  private:
    // Whether the process has ended (it stays to be reaped by waitForExit).
    bool hasEnded() const;
    // Makes a pipe of one page and fills it; false when it cannot.
    static bool fullPipe(int fds[2]);

    int pid_ = -1;
    long peakKiB_ = -1;
    unsigned long window_ = 0;
    std::string workDir_;
    std::string outputPath_;
    std::string errorPath_;
    bool ownsDir_ = false;
    int console_ = -1;        // the test's end of the console pipe
    std::string fromConsole_; // read from it so far
    int stalledConsole_ = -1; // the read end of the stalled console, never read
    int silentWriter_ = -1;   // the write end behind a read-only console, never written
};

// The studio's answer to waitUntilDrawn's "#" while its panels have the keyboard, in place of
// the angle line.
inline const char* const kProbeWithheld = "Key # not taken: ";

// Window geometry, pixels and PNG files, from the capture library.
using capture::captureWindow;
using capture::WindowGeometry;
using capture::windowGeometry;
using capture::WindowImage;
using capture::writePng;

// Whether the main thread of process `pid` waits for an output or the console to take more: the
// viewer then polls that descriptor and its wake-up pipe together, two descriptors.
bool waitsToWrite(int pid);
// Waits until waitsToWrite(pid) holds; false when it does not within `seconds`.
bool waitUntilWaitingToWrite(int pid, double seconds = 60);

// How often `what` occurs in `text` (occurrences may overlap).
size_t count(const std::string& text, const std::string& what);

// A rectangle of window pixels, [x0, x1) x [y0, y1).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 1 << 30, y1 = 1 << 30;
};
// Pixels that differ between two captures inside `area` (default: all of them).
int changedPixels(const WindowImage& a, const WindowImage& b, PixelRect area = {});

// Captures `window` until `done` holds for the capture or `seconds` pass; returns the last one.
WindowImage captureUntil(unsigned long window, const std::function<bool(const WindowImage&)>& done,
                         double seconds = 60);

} // namespace tolvane::test
