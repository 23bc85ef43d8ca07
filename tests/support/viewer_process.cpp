#include "tests/support/viewer_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef TOLVANE_BINARY_DIR
#define TOLVANE_BINARY_DIR "."
#endif

namespace tolvane::test {

namespace {

void sleepSeconds(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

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

ViewerProcess::ViewerProcess(const std::string& binary, const std::string& workDir)
    : workDir_(workDir) {
    if (workDir_.empty()) {
        char tmpl[] = "/tmp/tolvane-e2e-XXXXXX";
        workDir_ = mkdtemp(tmpl);
        ownsDir_ = true;
    }
    outputPath_ = workDir_ + "/stdout.txt";
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(workDir_.c_str()) != 0) {
            _exit(126);
        }
        int fd = open(outputPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            close(fd);
        }
        execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
}

ViewerProcess::~ViewerProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (ownsDir_) {
        std::remove(outputPath_.c_str());
        runCommand("rm -rf '" + workDir_ + "'");
    }
}

unsigned long ViewerProcess::waitForWindow(const std::string& title, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string id = runCommand("xdotool search --onlyvisible --name '^" + title +
                                    "$' 2>/dev/null | head -n 1");
        if (!id.empty()) {
            window_ = std::stoul(id);
            // Keyboard focus follows the pointer on a bare X server: put it inside the window.
            runCommand("xdotool mousemove --window " + std::to_string(window_) + " 10 10");
            sleepSeconds(0.3);
            return window_;
        }
        sleepSeconds(0.1);
    }
    return 0;
}

void ViewerProcess::key(const std::string& keys) {
    runCommand("xdotool key --delay 60 " + keys);
    sleepSeconds(0.2);
}

void ViewerProcess::type(const std::string& text) {
    runCommand("xdotool type --delay 60 '" + text + "'");
    sleepSeconds(0.2);
}

void ViewerProcess::moveTo(int x, int y) {
    runCommand("xdotool mousemove --window " + std::to_string(window_) + " " + std::to_string(x) +
               " " + std::to_string(y));
    sleepSeconds(0.1);
}

void ViewerProcess::mouseDown(int button) {
    runCommand("xdotool mousedown " + std::to_string(button));
    sleepSeconds(0.1);
}

void ViewerProcess::mouseUp(int button) {
    runCommand("xdotool mouseup " + std::to_string(button));
    sleepSeconds(0.1);
}

int ViewerProcess::waitForExit(double seconds) {
    if (pid_ <= 0) {
        return -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        sleepSeconds(0.05);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return -1;
}

std::string ViewerProcess::output() const {
    return readFile(outputPath_);
}

bool ViewerProcess::waitForOutput(const std::string& text, double seconds) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (output().find(text) != std::string::npos) {
            return true;
        }
        sleepSeconds(0.1);
    }
    return false;
}

} // namespace tolvane::test
