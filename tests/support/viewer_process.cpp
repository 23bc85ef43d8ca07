#include "tests/support/viewer_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#ifndef TOLVANE_BINARY_DIR
#define TOLVANE_BINARY_DIR "."
#endif

namespace tolvane::test {

std::string builtBinary(const std::string& name) {
    return std::string(TOLVANE_BINARY_DIR) + "/app/" + name;
}

std::string runCommand(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) {
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) {
        out.append(buf, n);
    }
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
        out.pop_back();
    }
    return out;
}

TempDir::TempDir() {
    char tmpl[] = "/tmp/tolvane-e2e-XXXXXX";
    path_ = mkdtemp(tmpl) ? tmpl : "";
}

TempDir::~TempDir() {
    if (!path_.empty() && !::testing::Test::HasFailure()) {
        runCommand("rm -rf '" + path_ + "'");
    }
}

bool TempDir::write(const std::string& name, const std::string& content) const {
    std::FILE* f = std::fopen((path_ + "/" + name).c_str(), "w");
    if (f == nullptr) {
        return false;
    }
    const bool written = std::fputs(content.c_str(), f) >= 0;
    return std::fclose(f) == 0 && written;
}

ViewerProcess::ViewerProcess(const std::string& binary, const std::string& workDir)
    : workDir_(workDir) {
    if (workDir_.empty()) {
        char tmpl[] = "/tmp/tolvane-e2e-XXXXXX";
        workDir_ = mkdtemp(tmpl);
        ownsDir_ = true;
    }
    // A terminal for standard output in raw mode: line-buffered output, no newline translation.
    terminal_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    int console = -1;
    if (terminal_ >= 0 && grantpt(terminal_) == 0 && unlockpt(terminal_) == 0) {
        console = open(ptsname(terminal_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    if (console >= 0) {
        termios mode{};
        tcgetattr(console, &mode);
        cfmakeraw(&mode);
        tcsetattr(console, TCSANOW, &mode);
    }
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(workDir_.c_str()) != 0 || console < 0 || dup2(console, 1) < 0) {
            _exit(126);
        }
        execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    if (console >= 0) {
        close(console);
    }
    reader_ = std::thread([this] { readOutput(); });
}

ViewerProcess::~ViewerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // The process is gone, so the terminal hangs up and the reader ends.
    reader_.join();
    if (terminal_ >= 0) {
        close(terminal_);
    }
    if (ownsDir_) {
        runCommand("rm -rf '" + workDir_ + "'");
    }
}

void ViewerProcess::readOutput() {
    char buf[4096];
    for (;;) {
        const ssize_t n = terminal_ >= 0 ? read(terminal_, buf, sizeof buf) : 0;
        if (n < 0 && errno == EINTR) {
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (n <= 0) {
            outputClosed_ = true; // EIO once the last holder of the terminal has exited
            grown_.notify_all();
            return;
        }
        output_.append(buf, size_t(n));
        grown_.notify_all();
    }
}

namespace {

bool hasDrawnPixel(const WindowImage& img) {
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            if (img.pixel(x, y) != 0) {
                return true;
            }
        }
    }
    return false;
}

std::chrono::steady_clock::time_point deadlineIn(double seconds) {
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(seconds));
}

} // namespace

unsigned long ViewerProcess::waitForWindow(const std::string& title, double seconds) {
    const auto deadline = deadlineIn(seconds);
    // Asked again until the window is mapped: a search also fails when another client's window
    // goes away while xdotool reads it, which the GL tests running alongside do all the time.
    std::string id;
    while (id.empty() && std::chrono::steady_clock::now() < deadline) {
        id = runCommand("xdotool search --onlyvisible --name '^" + title +
                        "$' 2>/dev/null | head -n 1");
        if (id.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (id.empty()) {
        return 0;
    }
    window_ = std::stoul(id);
    // Until its first frame is swapped the window shows the black root background.
    const double left =
        std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (!hasDrawnPixel(captureUntil(window_, hasDrawnPixel, left))) {
        return 0;
    }
    runCommand("xdotool mousemove --window " + std::to_string(window_) + " 10 10");
    return window_;
}

void ViewerProcess::key(const std::string& keys) {
    runCommand("xdotool key --delay 20 " + keys);
}

void ViewerProcess::type(const std::string& text) {
    runCommand("xdotool type --delay 20 '" + text + "'");
}

void ViewerProcess::moveTo(int x, int y) {
    runCommand("xdotool mousemove --window " + std::to_string(window_) + " " + std::to_string(x) +
               " " + std::to_string(y));
}

void ViewerProcess::mouseDown(int button) {
    runCommand("xdotool mousedown " + std::to_string(button));
}

void ViewerProcess::mouseUp(int button) {
    runCommand("xdotool mouseup " + std::to_string(button));
}

bool ViewerProcess::waitUntilDrawn(double seconds) {
    for (int probe = 0; probe < 2; ++probe) {
        const size_t printed = count(output(), "Angles: ");
        key("numbersign");
        if (!waitForOutput("Angles: ", seconds, int(printed) + 1)) {
            return false;
        }
    }
    return true;
}

int ViewerProcess::waitForExit(double seconds) {
    if (pid_ <= 0) {
        return -1;
    }
    const auto deadline = deadlineIn(seconds);
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    while (r != pid_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        r = waitpid(pid_, &status, WNOHANG);
    }
    if (r != pid_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return -1;
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ViewerProcess::output() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
}

bool ViewerProcess::waitForOutput(const std::string& text, double seconds, int times) const {
    auto found = [&] { return count(output_, text) >= size_t(times); };
    std::unique_lock<std::mutex> lock(mutex_);
    grown_.wait_until(lock, deadlineIn(seconds), [&] { return found() || outputClosed_; });
    return found();
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

int changedPixels(const WindowImage& a, const WindowImage& b, PixelRect area) {
    int n = 0;
    for (int y = area.y0; y < area.y1 && y < a.height && y < b.height; ++y) {
        for (int x = area.x0; x < area.x1 && x < a.width && x < b.width; ++x) {
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return n;
}

WindowImage captureUntil(unsigned long window, const std::function<bool(const WindowImage&)>& done,
                         double seconds) {
    const auto deadline = deadlineIn(seconds);
    WindowImage now = captureWindow(window);
    while (!done(now) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        now = captureWindow(window);
    }
    return now;
}

} // namespace tolvane::test
