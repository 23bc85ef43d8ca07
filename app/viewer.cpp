// SPDX-License-Identifier: Apache-2.0
// Start-up and the ways out of the viewer.
//
// Every way out shuts the haptic devices down once:
// - Escape and "Quit" take the exit path: the shutdown, then exit code 0.
// - SIGINT, SIGTERM and SIGHUP only set a flag (all a signal handler may safely do); the next
//   frame, or the pause between two animated solver passes, sees it on the GLUT thread and takes
//   the same exit path. A second signal while that is pending or under way ends the process at
//   once with the signal's default action, in case the shutdown itself hangs. A signal that was
//   ignored when the program started (nohup ignores SIGHUP) stays ignored.
// - GLUT ends the process itself when the window manager closes the window, and Xlib when the
//   connection to the X server is lost; an exit handler then runs the shutdown.
#include "app/viewer.hpp"

#include <GL/glut.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/frame_loop.hpp"
#include "app/input.hpp"
#include "app/menu.hpp"
#include "app/scene_state.hpp"
#include "app/window_class.hpp"
#include "haptics/haptic_session.hpp"
#include "kinematics/ccd_solver.hpp"

namespace tolvane {

namespace {

// The signal that asked the viewer to quit; 0 while none has. A lock-free atomic, so the handler
// may use it; the exchange lets exactly one of two signals arriving on two threads be the first.
std::atomic<int> exitSignal{0};
// Set once the exit path has begun; read by the handler.
std::atomic<int> exitUnderWay{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
bool devicesShutDown = false;
// Set by failExit(); read by the last exit handler.
bool exitFailed = false;

const int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onExitSignal(int sig) {
    if (exitSignal.exchange(sig) != 0 || exitUnderWay.load() != 0) {
        // Asked again: end now, as the signal would have without a handler.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
}

// Installs onExitSignal for the three signals, leaving alone any that is ignored already. The
// three are blocked while the handler runs, so two arriving together are taken one at a time.
void installSignalHandlers() {
    struct sigaction action {};
    action.sa_handler = onExitSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kExitSignals) {
        sigaddset(&action.sa_mask, sig);
    }
    action.sa_flags = SA_RESTART;
    for (int sig : kExitSignals) {
        struct sigaction previous {};
        if (sigaction(sig, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(sig, &action, nullptr);
    }
}

void shutDownAtExit() {
    exitUnderWay.store(1); // a signal from here on ends the process at once
    shutDownDevicesOnce();
}

// The pause between animated passes, in short steps so that a signal ends it early.
void pauseMilliseconds(int ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
        exitIfSignalled();
        std::this_thread::sleep_for(
            std::min<Clock::duration>(end - now, std::chrono::milliseconds(10)));
    }
    exitIfSignalled();
}

// The last exit handler to run (prepareProcess() registers it first): an exit with status 0
// becomes 1 when an output failed.
void settleExitStatus() {
    if (exitFailed) {
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

} // namespace

void prepareProcess() {
    std::atexit(settleExitStatus);
}

void failExit() {
    exitFailed = true;
}

int runViewer(int argc, char** argv) {
    // Each printed line reaches a file or a pipe as soon as it is printed, not at exit.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
    installSignalHandlers();
    std::atexit(shutDownAtExit);

    glutInit(&argc, argv);
    glutInitWindowPosition(400, 300);
    glutInitWindowSize(800, 600);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Tolvane");
    setWindowClass();

    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(specialKey);
    glutIdleFunc(display);
    glutMotionFunc(mouseMotion);
    glutMouseFunc(mouseButton);

    // An animated solve redraws the whole scene after every pass and then waits.
    SolverHooks hooks;
    hooks.redraw = display;
    hooks.pause = pauseMilliseconds;
    setSolverHooks(hooks);

    buildMenu();
    scene.hapticsActive = startHaptics();

    glutMainLoop();
    std::printf("Program Ended\n");
    return 0;
}

void shutDownDevicesOnce() {
    if (scene.hapticsActive > 0 && !devicesShutDown) {
        devicesShutDown = true;
        stopHaptics();
    }
}

void exitViewer() {
    exitUnderWay.store(1);
    shutDownDevicesOnce();
    std::exit(0);
}

void exitIfSignalled() {
    if (exitSignal.load() != 0) {
        exitViewer();
    }
}

} // namespace tolvane
