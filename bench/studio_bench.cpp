// SPDX-License-Identifier: Apache-2.0
// Studio frames and idle CPU.
#include "bench/studio_bench.hpp"

#include <GL/glut.h>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>
#include <fcntl.h>
#include <imgui.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/frame_loop.hpp"
#include "app/scene_state.hpp"
#include "studio/studio_frame.hpp"
#include "studio/studio_state.hpp"
#include "studio/studio_window.hpp"

#ifndef TOLVANE_BINARY_DIR
#define TOLVANE_BINARY_DIR "."
#endif

namespace tolvane::bench {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280, kHeight = 800; // the studio's window before it grew to 1680 x 800

// Mean microseconds of one frame of `frame` over `frames`, after a warm-up (Mesa's one-time
// work is not a frame's).
double microsecondsPerFrame(const std::function<void()>& frame, long frames) {
    const Clock::time_point start = Clock::now();
    for (long i = 0; i < frames; ++i) {
        frame();
    }
    glFinish();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / double(frames);
}

// utime + stime of process `pid`, seconds.
double cpuSeconds(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) {
        return -1;
    }
    char buffer[4096];
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    buffer[n] = '\0';
    // After the command name in parentheses: state is field 3, utime 14, stime 15.
    const char* p = std::strrchr(buffer, ')');
    unsigned long utime = 0, stime = 0;
    if (p == nullptr || std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                                    &utime, &stime) != 2) {
        return -1;
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

bool windowShown(const char* title) {
    const std::string command =
        std::string("xdotool search --onlyvisible --name '^") + title + "$' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Starts `binary` with `args`, its standard output into `out` (nullptr: /dev/null), and waits
// until its window `title` is up.
pid_t startShown(const std::string& binary, const std::vector<std::string>& args, const char* title,
                 const char* out) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int to = out != nullptr ? open(out, O_WRONLY | O_CREAT | O_TRUNC, 0600)
                                      : open("/dev/null", O_WRONLY);
        dup2(to, 1);
        std::vector<char*> argv{const_cast<char*>(binary.c_str())};
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    while (!windowShown(title) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pid;
}

// The share of one core process `pid` uses over `seconds`, from now on.
double cpuShare(pid_t pid, double seconds) {
    const double before = cpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double after = cpuSeconds(pid);
    return before < 0 || after < 0 ? -1 : (after - before) / seconds;
}

// cpuShare, then the process is ended.
double cpuShareThenEnd(pid_t pid, double seconds) {
    const double share = cpuShare(pid, seconds);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return share;
}

// The share of one core `binary` uses over `seconds` once its window `title` is up.
double idleCpu(const std::string& binary, const char* title, double seconds) {
    const pid_t pid = startShown(binary, {}, title, nullptr);
    std::this_thread::sleep_for(std::chrono::seconds(1)); // start-up is not idling
    return cpuShareThenEnd(pid, seconds);
}

// Whether file `path` holds `text`.
bool fileHolds(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) {
        return false;
    }
    std::string all;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        all.append(buffer, n);
    }
    std::fclose(f);
    return all.find(text) != std::string::npos;
}

// A click at window pixel (x, y) of the window `title`, once a few frames have seen the pointer
// there (ImGui takes a press where the last frame saw the pointer).
void clickAt(const char* title, int x, int y) {
    const std::string window =
        std::string("$(xdotool search --onlyvisible --name '^") + title + "$' | head -n 1)";
    const std::string move = "xdotool mousemove --window " + window + " " + std::to_string(x) +
                             " " + std::to_string(y) + " >/dev/null 2>&1";
    if (std::system(move.c_str()) != 0) {
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (std::system("xdotool click 1 >/dev/null 2>&1") != 0) {
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// The longest of the frames (the studio's frame, then the solves' step after it) until no solve
// runs, microseconds.
double longestSolvingFrame(studio::Studio& shown) {
    double longest = 0;
    bool running = true;
    while (running) {
        const Clock::time_point start = Clock::now();
        studio::studioDisplay(shown);
        running = shown.solves.stepSolves();
        glFinish();
        longest = std::max(longest,
                           std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return longest;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty()           ? 0
           : v.size() % 2 == 1 ? v[v.size() / 2]
                               : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

StudioFigures measureStudio(long frames, double idleSeconds) {
    StudioFigures f;
    glutInitWindowSize(kWidth, kHeight);
    glutCreateWindow("Tolvane studio bench");
    glutDisplayFunc([] {});
    resetSceneState();

    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsDark();
    ImGui_ImplGLUT_Init();
    ImGui_ImplOpenGL2_Init();
    ImGui_ImplGLUT_ReshapeFunc(kWidth, kHeight);
    // The two front ends take turns in rounds, so that a change in the machine's load falls on
    // both; each one's fastest round counts.
    const long rounds = 10, perRound = frames / rounds > 0 ? frames / rounds : 1;
    studio::Studio shown(scene);
    const auto viewerFrame = [] { display(); };
    const auto studioFrame = [&shown] { studio::studioDisplay(shown); };
    f.viewerFrameUs = f.studioFrameUs = 1e300;
    for (long round = 0; round <= rounds; ++round) {
        reshape(kWidth, kHeight);
        const double viewer = microsecondsPerFrame(viewerFrame, perRound);
        studio::fitView(kWidth, kHeight);
        const double studio = microsecondsPerFrame(studioFrame, perRound);
        if (round > 0) { // the first round warms both up
            f.viewerFrameUs = std::min(f.viewerFrameUs, viewer);
            f.studioFrameUs = std::min(f.studioFrameUs, studio);
        }
    }
    measureSolvingFrames(5, f);
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplGLUT_Shutdown();
    ImGui::DestroyContext();

    f.viewerIdleCpu =
        idleCpu(std::string(TOLVANE_BINARY_DIR) + "/app/tolvane", "Tolvane", idleSeconds);
    f.studioIdleCpu = idleCpu(std::string(TOLVANE_BINARY_DIR) + "/studio/tolvane-studio",
                              studio::kStudioTitle, idleSeconds);
    f.detachedIdleCpu = detachedIdleCpu(idleSeconds, f.attachedCpu);
    return f;
}

double detachedIdleCpu(double seconds, double& attached) {
    // The Styluses tab and its Detach buttons in the studio's 1680 x 800 window.
    constexpr int kStylusTabX = 1422, kTabsY = 60, kDetachX = 1548;
    constexpr int kStylus1RowY = 167, kStylus2RowY = 280;
    char out[] = "/tmp/tolvane-bench-detach-XXXXXX";
    const int fd = mkstemp(out);
    if (fd < 0) {
        return -1;
    }
    close(fd);
    const pid_t pid = startShown(std::string(TOLVANE_BINARY_DIR) + "/studio/tolvane-studio",
                                 {"--styluses", "scripted"}, studio::kStudioTitle, out);
    std::this_thread::sleep_for(std::chrono::seconds(1)); // start-up is not what is measured
    attached = cpuShare(pid, seconds);
    clickAt(studio::kStudioTitle, kStylusTabX, kTabsY);
    clickAt(studio::kStudioTitle, kDetachX, kStylus2RowY);
    clickAt(studio::kStudioTitle, kDetachX, kStylus1RowY);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    while (!fileHolds(out, "Stylus 1 detached") && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const bool detached =
        fileHolds(out, "Stylus 1 detached") && fileHolds(out, "Stylus 2 detached");
    std::this_thread::sleep_for(std::chrono::seconds(1)); // the detaches' frames are not idling
    const double share = cpuShareThenEnd(pid, seconds);
    unlink(out);
    return detached ? share : -1;
}

void measureSolvingFrames(int rounds, StudioFigures& f) {
    // The reports go to standard output; the table is printed there afterwards.
    std::fflush(stdout);
    const int saved = dup(1);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, 1);
    close(devNull);
    std::vector<double> both, one;
    for (int round = 0; round <= rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            // Both targets out of reach: each solve runs all 201 passes.
            resetSceneState();
            resetKinematicsState();
            scene.arm1Target = Vec3f{300, 0, 50};
            scene.arm2Target = Vec3f{0, -300, 50};
            studio::Studio shown(scene);
            shown.solves.setPassMilliseconds(0);
            studio::fitView(kWidth, kHeight);
            const bool bothNow = (round + turn) % 2 == 0; // the order alternates
            if (bothNow) {
                shown.solves.startBothSolves();
            } else {
                shown.solves.startSolve(1);
            }
            const double longest = longestSolvingFrame(shown);
            if (round > 0) { // the first round warms up
                (bothNow ? both : one).push_back(longest);
            }
        }
    }
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    resetSceneState();
    f.bothSolvingUs = median(both);
    f.oneSolvingUs = median(one);
}

} // namespace tolvane::bench
