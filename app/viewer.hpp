// SPDX-License-Identifier: Apache-2.0
// Program start-up and the ways out of the viewer.
#pragma once

namespace tolvane {

// Sets the process up for the ways out below; the first call of each executable's main, before
// anything opens a file or the X connection. Exit handlers registered after it run before the
// process's status is settled, so they may still call failExit().
void prepareProcess();

// Makes the process end with status 1 where it would have ended with 0: an output that failed.
// May be called from an exit handler registered after prepareProcess().
void failExit();

// GLUT start-up in the viewer's order, the menu, haptic start-up, then the main loop; returns 0
// after printing "Program Ended" if the main loop ever returns. Before anything else it makes
// standard output line-buffered and installs the signal and exit handlers below.
int runViewer(int argc, char** argv);

// The Escape / "Quit" path: haptic shutdown when haptics are active, then exit code 0.
[[noreturn]] void exitViewer();

// Takes the exit path when SIGINT, SIGTERM or SIGHUP has arrived since start-up; otherwise does
// nothing. Called by every frame and by the pause between animated solver passes.
void exitIfSignalled();

// Runs the haptic shutdown once: when haptics are active and it has not run yet. The exit path
// and the exit handler both come here, so whichever way the process ends it runs exactly once.
void shutDownDevicesOnce();

} // namespace tolvane
