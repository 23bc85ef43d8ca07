#include "bench/frame_bench.hpp"

#include <GL/glut.h>

#include <cstdio>
#include <cstring>

#include "app/frame_loop.hpp"
#include "app/scene_state.hpp"
#include "kinematics/ccd_solver.hpp"

namespace tolvane::bench {

namespace {
int benchWindow = 0;
void noDisplay() {}
} // namespace

void openBenchWindow() {
    if (benchWindow != 0) {
        return;
    }
    int argc = 1;
    char name[] = "tolvane-bench";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    glutInitWindowPosition(400, 300);
    glutInitWindowSize(800, 600);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    benchWindow = glutCreateWindow("Tolvane bench");
    glutDisplayFunc(noDisplay);
    reshape(800, 600);
}

void drawFrames(long frames) {
    for (long i = 0; i < frames; ++i) {
        display();
    }
    glFinish();
}

void drawEmptyFrames(long frames) {
    for (long i = 0; i < frames; ++i) {
        glClearColor(0.1f, 0.1f, 0.2f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glutSwapBuffers();
    }
    glFinish();
}

void enableEverySetting() {
    scene.showModel = 1;
    scene.showAxes = 1;
    scene.showCcdAxes = 1;
    scene.device1Button1Down = 1;
    solveArm(1, 0);
    solveArm(2, 0);
}

Memory currentMemory() {
    Memory m;
    FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) {
        return m;
    }
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            std::sscanf(line + 6, "%ld", &m.residentKiB);
        } else if (std::strncmp(line, "VmHWM:", 6) == 0) {
            std::sscanf(line + 6, "%ld", &m.peakKiB);
        }
    }
    std::fclose(f);
    return m;
}

} // namespace tolvane::bench
