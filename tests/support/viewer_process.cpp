// SPDX-License-Identifier: Apache-2.0
#include "tests/support/viewer_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <utility>

#include "tests/support/wait_until.hpp"

#ifndef TOLVANE_BINARY_DIR
#define TOLVANE_BINARY_DIR "."
#endif

namespace tolvane::test {

std::string builtBinary(const std::string& name) {
    return std::string(TOLVANE_BINARY_DIR) + "/app/" + name;
}

// Runs the command through the shell and returns what it printed, without the line ends at its
// end: "1234\n" gives "1234". The exit status is dropped, so a caller sees a failure only as
// missing text.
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
    // mkdtemp writes the final name into the array, which must therefore be writable. An empty
    // path marks failure and keeps the destructor from removing anything.
    path_ = mkdtemp(tmpl) ? tmpl : "";
}

TempDir::~TempDir() {
    // After a failed test the folder stays, so that its files can be looked at.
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
    // fclose stands first so that the file is closed even after a failed write. It also flushes
    // the buffer, so a full disk may show only here.
    return std::fclose(f) == 0 && written;
}

ViewerProcess::ViewerProcess(const std::string& binary, const std::string& workDir,
                             const std::vector<std::string>& args)
    : ViewerProcess(binary, ViewerLaunch{args, workDir, {}, {}}) {}

// Makes the environment and the pipes, then forks: the child sets up its streams and signals and
// becomes the viewer, while the parent keeps the pipe ends that readConsole() and the destructor
// use.
ViewerProcess::ViewerProcess(const std::string& binary, const ViewerLaunch& launch)
    : workDir_(launch.workDir) {
    if (workDir_.empty()) {
        char tmpl[] = "/tmp/tolvane-e2e-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) {
            return; // no process: waitForWindow and waitForExit fail
        }
        workDir_ = tmpl;
        ownsDir_ = true;
    }
    outputPath_ = workDir_ + "/stdout.txt";
    errorPath_ = workDir_ + "/stderr.txt";
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const std::string& a : launch.args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // The environment is made before the fork: the child of a process with threads may call
    // only what is safe in a signal handler until it execs.
    std::vector<std::string> settings;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string setting = *e;
        // The name keeps its '=', so that only the same variable is replaced: for "HOME=/root" the
        // name is "HOME=", which an added "HOME=/tmp/x" matches and "HOMEDIR=/x" does not.
        const std::string name = setting.substr(0, setting.find('=') + 1);
        bool replaced = false;
        for (const std::string& added : launch.env) {
            replaced = replaced || added.compare(0, name.size(), name) == 0;
        }
        if (!replaced) {
            settings.push_back(setting);
        }
    }
    settings.insert(settings.end(), launch.env.begin(), launch.env.end());
    std::vector<char*> envp;
    // The pointers are taken once the list is complete, as a growing vector would move its
    // strings.
    for (std::string& setting : settings) {
        envp.push_back(const_cast<char*>(setting.c_str()));
    }
    envp.push_back(nullptr);
    int pipeFds[2] = {-1, -1};
    // One pipe serves both streams when both ask for it. Close-on-exec keeps the viewer from
    // inheriting the extra descriptors; the copies that dup2 makes at 1 and 2 do stay open in it.
    if ((launch.out == Console::Pipe || launch.err == Console::Pipe) &&
        pipe2(pipeFds, O_CLOEXEC) != 0) {
        return;
    }
    int stalled[2] = {-1, -1};
    if (launch.out == Console::Stalled || launch.err == Console::Stalled) {
        if (!fullPipe(stalled)) {
            return;
        }
    }
    int readOnly[2] = {-1, -1};
    if ((launch.out == Console::ReadOnly || launch.err == Console::ReadOnly) &&
        pipe2(readOnly, O_CLOEXEC) != 0) {
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(workDir_.c_str()) != 0) {
            // waitForExit() returns this code: 126 when the folder cannot be entered, 127 when the
            // binary cannot be run. _exit leaves out the exit handlers and buffered output copied
            // from the test process.
            _exit(126);
        }
        const std::pair<Console, const std::string*> streams[] = {{launch.out, &outputPath_},
                                                                  {launch.err, &errorPath_}};
        for (int target = 1; target <= 2; ++target) {
            const auto& [console, logPath] = streams[target - 1];
            int fd = -1;
            if (console == Console::Log) {
                fd = open(logPath->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            } else if (console == Console::FullDisk) {
                fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
            } else if (console == Console::Pipe) {
                // A duplicate is taken because fd is closed below, and the other stream may need
                // the same pipe end.
                fd = dup(pipeFds[1]);
            } else if (console == Console::Stalled) {
                fd = dup(stalled[1]);
            } else if (console == Console::ReadOnly) {
                fd = dup(readOnly[0]);
            }
            if (fd >= 0) {
                dup2(fd, target);
                close(fd);
            } else {
                // A stream whose descriptor could not be opened is closed in the viewer, rather
                // than left on the test's own output.
                close(target);
            }
        }
        // An ignored signal stays ignored across exec, so what the test process ignores is undone
        // first. The launch's own list comes after and wins.
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            ::signal(sig, SIG_DFL);
        }
        for (int sig : launch.ignoredSignals) {
            ::signal(sig, SIG_IGN);
        }

        // The signal mask also passes through fork and exec; a signal blocked in the forking
        // thread would stay blocked in the viewer.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(binary.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    if (pipeFds[0] >= 0) {
        // The parent gives up its write end, or readConsole() would never see the end of the
        // stream after the viewer has gone.
        close(pipeFds[1]);
        console_ = pipeFds[0];
    }
    if (stalled[0] >= 0) {
        close(stalled[1]);
        // The read end is kept open but never read: the viewer's writes then block on the full
        // pipe, whereas without a reader they would fail.
        stalledConsole_ = stalled[0];
    }
    if (readOnly[0] >= 0) {
        close(readOnly[0]);
        // The viewer's stream is the read end of this pipe, so writing to it fails with EBADF. The
        // write end stays open here, so a read would wait instead of finding the end.
        silentWriter_ = readOnly[1];
    }
}

ViewerProcess::~ViewerProcess() {
    closeConsole();
    if (stalledConsole_ >= 0) {
        close(stalledConsole_);
    }
    if (silentWriter_ >= 0) {
        close(silentWriter_);
    }
    // After waitForExit() pid_ is -1, so a process number that the system has given out again is
    // not killed. The folder goes last, when the viewer can no longer write there.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (ownsDir_) {
        runCommand("rm -rf '" + workDir_ + "'");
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

bool ViewerProcess::fullPipe(int fds[2]) {
    // The write end is filled while it does not block, and made blocking again before the
    // viewer gets it, as a shell hands a pipe on.
    if (pipe2(fds, O_CLOEXEC) != 0 || fcntl(fds[0], F_SETPIPE_SZ, 4096) <= 0 ||
        fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0) {
        return false;
    }
    // The pipe was cut down to 4096 bytes above, so it is soon full. The loop ends at the first
    // write that fails, and only EAGAIN means that the pipe is full.
    const std::string filler(4096, '.');
    while (write(fds[1], filler.data(), filler.size()) > 0) {
    }
    // The non-blocking flag belongs to the open pipe end, not to one descriptor, so the viewer's
    // duplicate would share it if it were not cleared here.
    return errno == EAGAIN && fcntl(fds[1], F_SETFL, 0) == 0;
}

unsigned long ViewerProcess::waitForWindow(const std::string& title, double seconds) {
    const auto deadline = deadlineIn(seconds);
    // Asked again until the window is mapped: a search also fails when another client's window
    // goes away while xdotool reads it, which the GL tests running alongside do all the time.
    std::string id;
    while (id.empty() && std::chrono::steady_clock::now() < deadline) {
        // The title becomes an anchored pattern inside single quotes: it must match whole, its
        // pattern characters count as such, and it must hold no single quote.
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
    // The drawing gets only the time that the search has left over. captureUntil() takes one
    // picture even when that is nothing.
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
    runCommand("xdotool type --delay 20 -- '" + text + "'"); // after --, a leading - is text
}

// The coordinates are relative to window_, so waitForWindow() must have found the window first.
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

// Sends the probe key twice, the second only after the first was answered. An answer is either of
// the two texts in the log: with 3 there at the start, the first probe waits for a fourth and the
// second for a fifth. It needs standard output to go to the log file.
bool ViewerProcess::waitUntilDrawn(double seconds) {
    const auto answers = [&] {
        const std::string out = output();
        return count(out, "Angles: ") + count(out, kProbeWithheld);
    };
    for (int probe = 0; probe < 2; ++probe) {
        const size_t printed = answers();
        key("numbersign");
        if (!waitFor([&] { return answers() > printed; }, seconds)) {
            return false;
        }
    }
    return true;
}

// Gives the exit code, or 128 plus the signal number: 139 for signal 11. A viewer still running at
// the deadline is killed and gives -1. Either way pid_ is cleared, so a second call returns -1 at
// once.
int ViewerProcess::waitForExit(double seconds) {
    if (pid_ <= 0) {
        return -1;
    }
    const auto deadline = deadlineIn(seconds);
    int status = 0;
    struct rusage usage {};
    // wait4 is used because it also reports this child's resource usage, from which the peak
    // memory is taken.
    pid_t r = wait4(pid_, &status, WNOHANG, &usage);
    while (r != pid_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        r = wait4(pid_, &status, WNOHANG, &usage);
    }
    if (r != pid_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return -1;
    }
    pid_ = -1;
    peakKiB_ = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ViewerProcess::hasEnded() const {
    siginfo_t info{};
    // waitid also returns 0 while the viewer runs, and then si_pid keeps its 0. WNOWAIT leaves the
    // ended process to be collected, so waitForExit() can still read its status.
    return pid_ <= 0 || waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid != 0;
}

bool ViewerProcess::signal(int sig) const {
    return pid_ > 0 && kill(pid_, sig) == 0;
}

std::string ViewerProcess::output() const {
    return fileText(outputPath_);
}

std::string ViewerProcess::errorOutput() const {
    return fileText(errorPath_);
}

bool ViewerProcess::waitForOutput(const std::string& text, double seconds, int times) const {
    // The log file is read again until it holds the text (the viewer writes each line as it is
    // printed), the deadline passes, or the viewer has ended without printing it.
    const auto deadline = deadlineIn(seconds);
    for (;;) {
        if (count(output(), text) >= size_t(times)) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline || hasEnded()) {
            // The log is counted once more, as the viewer may have printed the text between the
            // first count and its end.
            return count(output(), text) >= size_t(times);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// What is read piles up in fromConsole_ and is searched as a whole, so a text split over two reads
// is found, and one that came earlier matches at once without waiting.
bool ViewerProcess::readConsole(const std::string& text, double seconds) {
    const auto deadline = deadlineIn(seconds);
    while (fromConsole_.find(text) == std::string::npos && console_ >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{console_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) != 1) {
            return false;
        }
        char buf[4096];
        const ssize_t n = read(console_, buf, sizeof buf);
        // 0 means that no writer is left, so the text can no longer come.
        if (n <= 0) {
            return false;
        }
        fromConsole_.append(buf, size_t(n));
    }
    return fromConsole_.find(text) != std::string::npos;
}

void ViewerProcess::closeConsole() {
    if (console_ >= 0) {
        close(console_);
        // Clearing the descriptor makes a second call harmless, as the destructor calls this too.
        // readConsole() then searches only what it has already read.
        console_ = -1;
    }
}

bool waitsToWrite(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string fds, count;
    // The kernel lists the number of the call that the process is blocked in, then its arguments
    // in hexadecimal. For poll the second is the number of descriptors, which must be 2 here. A
    // process on the CPU shows a word instead of a number, so the reading fails and the answer is
    // false.
    return bool(in >> number >> fds >> count) && number == SYS_poll &&
           std::stol(count, nullptr, 16) == 2;
}

bool waitUntilWaitingToWrite(int pid, double seconds) {
    const auto deadline = deadlineIn(seconds);
    while (!waitsToWrite(pid) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return waitsToWrite(pid);
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search goes on one character further, so overlapping matches count: "aaa" holds "aa"
    // twice.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The right and bottom edges are left out: x0 = 10 and x1 = 12 compare columns 10 and 11. Pixels
// outside either image are not counted as changed.
int changedPixels(const WindowImage& a, const WindowImage& b, PixelRect area) {
    int n = 0;
    for (int y = area.y0; y < area.y1 && y < a.height && y < b.height; ++y) {
        for (int x = area.x0; x < area.x1 && x < a.width && x < b.width; ++x) {
            n += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return n;
}

// Returns the last picture even when the deadline passed without `done` accepting it, so a caller
// that needs to know must test it again, as waitForWindow() does.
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
