// SPDX-License-Identifier: Apache-2.0
// The ways out of the viewer: the exit path (device shutdown, then exit), the quit signals that
// take it, and the process's final status.
#pragma once

namespace tolvane {

// Sets the process up for the ways out below; the first call of each executable's main, before
// anything opens a file or the X connection: SIGPIPE is ignored, so that a console that goes
// away only makes its writes fail, and so is SIGXFSZ, so that a file-size limit only makes a
// write fail; any of descriptors 0, 1 and 2 that is closed is opened on /dev/null, so that no
// file or connection opened later takes its place; and the console streams are set up
// (console.hpp). Exit handlers registered after it run before the process's status is settled,
// so they may still call failExit().
void prepareProcess();

// Makes the process end with status 1 where it would have ended with 0: an output that failed.
// May be called from an exit handler registered after prepareProcess().
void failExit();

// Installs the handlers of SIGINT, SIGTERM and SIGHUP (leaving alone any that is ignored, as
// nohup leaves SIGHUP) and the exit handler that shuts the devices down however the process
// ends. Called once by runViewer() before GLUT starts.
void installExitHandlers();

// The Escape / "Quit" path: haptic shutdown when haptics are active, then exit. The status is 0,
// or, when a quit signal started the exit path, the process ends by that signal.
[[noreturn]] void exitViewer();

// Takes the exit path when SIGINT, SIGTERM or SIGHUP has arrived since start-up; otherwise does
// nothing. Called by every frame and by every wait of the viewer's own.
void exitIfSignalled();

// Waits up to `milliseconds` (0: not at all) until descriptor `fd` can be read (data, end of
// file or an error; a negative fd is never ready); true when it can. A quit signal that arrives
// before or during the wait takes the exit path at once.
bool waitReadable(int fd, int milliseconds);

// What waitWritable() found.
enum class WriteWait {
    Ready,     // the descriptor can be written, or a write would fail at once: try it
    TimedOut,  // the time ran out first
    Signalled, // a quit signal arrived, and the exit path is still to be taken
};

// Waits up to `milliseconds` (negative: no limit) until descriptor `fd` can be written. Until
// the exit path is under way, a quit signal that arrives before or during the wait ends it at
// once (Signalled), so that the caller can give up its write and let the exit path be taken;
// on the exit path only the time ends it. Never takes the exit path itself.
WriteWait waitWritable(int fd, int milliseconds);

// True once the exit path is under way (Escape, a limit, a signal seen by the viewer, or an
// exit handler running).
bool onExitPath();

// Runs the haptic shutdown once: when haptics are active and it has not run yet. The exit path
// and the exit handler both come here, so whichever way the process ends it runs exactly once.
void shutDownDevicesOnce();

} // namespace tolvane
