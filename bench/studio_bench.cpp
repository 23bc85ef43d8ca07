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

// The share of one core `binary` uses over `seconds` once its window `title` is up.
double idleCpu(const std::string& binary, const char* title, double seconds) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, 1);
        execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    while (!windowShown(title) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1)); // start-up is not idling
    const double before = cpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double after = cpuSeconds(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return before < 0 || after < 0 ? -1 : (after - before) / seconds;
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
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplGLUT_Shutdown();
    ImGui::DestroyContext();

    f.viewerIdleCpu =
        idleCpu(std::string(TOLVANE_BINARY_DIR) + "/app/tolvane", "Tolvane", idleSeconds);
    f.studioIdleCpu = idleCpu(std::string(TOLVANE_BINARY_DIR) + "/studio/tolvane-studio",
                              studio::kStudioTitle, idleSeconds);
    return f;
}

} // namespace tolvane::bench
