// SPDX-License-Identifier: Apache-2.0
#include "bench/frame_bench.hpp"

#include <GL/glut.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/arm_solves.hpp"
#include "app/frame_loop.hpp"
#include "app/scene_state.hpp"
#include "haptics/haptic_session.hpp"
#include "haptics/stylus_sim/simulation.hpp"
#include "kinematics/ccd_solver.hpp"

namespace tolvane::bench {

namespace {
// Runs the viewer's frame function in a plain loop, outside GLUT's main loop, and reads the
// process's memory figures from procfs. openBenchWindow must come first, since the drawing needs
// its GL context. enableEverySetting changes the shared scene that later display() calls draw,
// with two scripted styluses attached. The two variables here keep finished window and haptics
// set-up from being repeated.
int benchWindow = 0;
int startedHaptics = -1; // startHaptics() result once the styluses are attached
void noDisplay() {}

// Stylus 1 circles slowly through its workspace (mm) with button 1 held, so the hand direction
// marker shows; stylus 2 takes another loop. Both turn a little about their axes.
void movingStylus1(double t, devsim::StylusPose& pose) {
    pose.position[0] = 60.0 * std::sin(0.5 * t);
    pose.position[1] = 40.0 * std::sin(0.7 * t + 0.5);
    pose.position[2] = 50.0 * std::sin(0.3 * t + 1.0);
    // The angle swings at most 0.4 rad, about 23 degrees, either way. Only the four elements of a
    // turn about z are written, so the rest of the matrix stays as the caller passed it.
    const double a = 0.4 * std::sin(0.4 * t);
    pose.rotation[0] = pose.rotation[5] = std::cos(a);
    pose.rotation[1] = std::sin(a);
    pose.rotation[4] = -std::sin(a);
    pose.button1 = true;
}

// Turns about x, where stylus 1 turns about z, and leaves button1 as passed in.
void movingStylus2(double t, devsim::StylusPose& pose) {
    pose.position[0] = 50.0 * std::cos(0.4 * t);
    pose.position[1] = 45.0 * std::sin(0.6 * t);
    pose.position[2] = 55.0 * std::cos(0.35 * t + 0.3);
    const double a = 0.3 * std::sin(0.5 * t);
    pose.rotation[5] = pose.rotation[10] = std::cos(a);
    pose.rotation[6] = std::sin(a);
    pose.rotation[9] = -std::sin(a);
}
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
    // GLUT wants a display callback for a window, though the frames here come from direct
    // display() calls.
    glutDisplayFunc(noDisplay);
    reshape(800, 600);
}

void drawFrames(long frames) {
    for (long i = 0; i < frames; ++i) {
        display();
    }
    // Waits until GL has carried out the queued commands, so that a caller's timing covers the
    // drawing too.
    glFinish();
}

void warmUpFrames(long frames) {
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
    if (startedHaptics < 0) {
        devsim::attachDevice(kDevice1Name);
        devsim::attachDevice(kDevice2Name);
        // Both scripts are set before haptics starts.
        devsim::setStylusScript(kDevice1Name, movingStylus1);
        devsim::setStylusScript(kDevice2Name, movingStylus2);
        startedHaptics = startHaptics();
    }
    scene.hapticsActive = startedHaptics;
    scene.continuousTracking = 1;
    reshape(800, 600); // fits both touch workspaces, as the viewer's reshape does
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
            // Skips the six-character label; %ld passes over the blanks, so "VmRSS:   5120 kB"
            // gives 5120.
            std::sscanf(line + 6, "%ld", &m.residentKiB);
        } else if (std::strncmp(line, "VmHWM:", 6) == 0) {
            std::sscanf(line + 6, "%ld", &m.peakKiB);
        }
    }
    std::fclose(f);
    return m;
}

} // namespace tolvane::bench
