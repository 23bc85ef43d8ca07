#include "tests/support/viewer_process.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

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

ViewerProcess::ViewerProcess(const std::string& binary, const std::string& workDir,
                             const std::vector<std::string>& args)
    : ViewerProcess(binary, ViewerLaunch{args, workDir, {}}) {}

ViewerProcess::ViewerProcess(const std::string& binary, const ViewerLaunch& launch)
    : workDir_(launch.workDir) {
    if (workDir_.empty()) {
        char tmpl[] = "/tmp/tolvane-e2e-XXXXXX";
        workDir_ = mkdtemp(tmpl);
        ownsDir_ = true;
    }
    outputPath_ = workDir_ + "/stdout.txt";
    errorPath_ = workDir_ + "/stderr.txt";
    std::vector<char*> argv = {const_cast<char*>(binary.c_str())};
    for (const std::string& a : launch.args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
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
        fd = open(errorPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 2);
            close(fd);
        }
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            ::signal(sig, SIG_DFL);
        }
        for (int sig : launch.ignoredSignals) {
            ::signal(sig, SIG_IGN);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(binary.c_str(), argv.data());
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
        std::remove(errorPath_.c_str());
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

bool ViewerProcess::signal(int sig) const {
    return pid_ > 0 && kill(pid_, sig) == 0;
}

std::string ViewerProcess::output() const {
    return readFile(outputPath_);
}

std::string ViewerProcess::errorOutput() const {
    return readFile(errorPath_);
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

WindowGeometry windowGeometry(unsigned long window) {
    WindowGeometry g;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        return g;
    }
    XWindowAttributes a;
    if (XGetWindowAttributes(d, window, &a)) {
        Window child;
        XTranslateCoordinates(d, window, a.root, 0, 0, &g.x, &g.y, &child);
        g.width = a.width;
        g.height = a.height;
    }
    XCloseDisplay(d);
    return g;
}

unsigned WindowImage::pixel(int x, int y) const {
    const unsigned char* p = &rgb[3 * (size_t(y) * width + x)];
    return (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
}

WindowImage captureWindow(unsigned long window) {
    WindowImage img;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        return img;
    }
    XWindowAttributes a;
    if (XGetWindowAttributes(d, window, &a)) {
        XImage* xi = XGetImage(d, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        if (xi != nullptr) {
            img.width = a.width;
            img.height = a.height;
            img.rgb.resize(size_t(a.width) * a.height * 3);
            auto channel = [](unsigned long v, unsigned long mask) {
                int shift = 0;
                while (mask && !(mask & 1)) {
                    mask >>= 1;
                    ++shift;
                }
                return static_cast<unsigned char>(mask ? ((v >> shift) & mask) * 255 / mask : 0);
            };
            for (int y = 0; y < a.height; ++y) {
                for (int x = 0; x < a.width; ++x) {
                    unsigned long v = XGetPixel(xi, x, y);
                    unsigned char* p = &img.rgb[3 * (size_t(y) * a.width + x)];
                    p[0] = channel(v, xi->red_mask);
                    p[1] = channel(v, xi->green_mask);
                    p[2] = channel(v, xi->blue_mask);
                }
            }
            XDestroyImage(xi);
        }
    }
    XCloseDisplay(d);
    return img;
}

namespace {

unsigned crc32(const unsigned char* data, size_t n, unsigned crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

void put32(std::string& s, unsigned v) {
    s += char(v >> 24);
    s += char(v >> 16);
    s += char(v >> 8);
    s += char(v);
}

void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, unsigned(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}

} // namespace

bool writePng(const std::string& path, const WindowImage& image) {
    // Scanlines with filter byte 0, deflated by zlib.
    std::string raw;
    for (int y = 0; y < image.height; ++y) {
        raw += char(0);
        raw.append(reinterpret_cast<const char*>(&image.rgb[3 * size_t(y) * image.width]),
                   3 * size_t(image.width));
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::string z(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&z[0]), &size,
                  reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9) != Z_OK) {
        return false;
    }
    z.resize(size);
    std::string ihdr;
    put32(ihdr, unsigned(image.width));
    put32(ihdr, unsigned(image.height));
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    std::ofstream out(path, std::ios::binary);
    out << png;
    return bool(out);
}

} // namespace tolvane::test
