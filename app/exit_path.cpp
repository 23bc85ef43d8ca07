// SPDX-License-Identifier: Apache-2.0
// The ways out of the viewer.
//
// Every way out shuts the haptic devices down once:
// - Escape and "Quit" take the exit path: the shutdown, the exit handlers (files closed), then
//   status 0, or 1 when an output failed.
// - SIGINT, SIGTERM and SIGHUP only note the signal and wake the viewer's waits (all a signal
//   handler may safely do); the next frame, the pause between two animated solver passes or a
//   wait for the angle file sees it on the GLUT thread and takes the same exit path; a write that
//   waits for a stalled reader (an output or the console) gives up at once. When the
//   exit handlers have run, the signal's default action is restored and the signal raised again,
//   so the process ends by it (status 128 + its number) as it would have without a handler.
//   Further quit signals in the first two seconds of the exit path are absorbed: a closed
//   terminal sends SIGHUP twice, close together. One that arrives later ends the process at once
//   by its default action, in case the shutdown itself hangs. A signal that was ignored when the
//   program started (nohup ignores SIGHUP) stays ignored.
// - GLUT ends the process itself when the window manager closes the window, and Xlib when the
//   connection to the X server is lost; the exit handler then runs the shutdown.
#include "app/exit_path.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "app/console.hpp"
#include "app/scene_state.hpp"
#include "haptics/haptic_session.hpp"

namespace tolvane {

namespace {

// How long after the exit path began a further quit signal is absorbed, in nanoseconds.
constexpr long long kAbsorbNanoseconds = 2'000'000'000LL;

// The signal that started the exit path; 0 while none has. Written by the signal handler, so
// the flags are lock-free atomics.
std::atomic<int> exitSignal{0};
// When the exit path began (CLOCK_MONOTONIC, nanoseconds); 0 while it has not. The exchange
// lets exactly one of two ways out arriving together be the first.
std::atomic<long long> exitPathStart{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free flags");
static_assert(std::atomic<long long>::is_always_lock_free,
              "the signal handler needs lock-free flags");
// A pipe that the signal handler writes a byte into, so that a wait on it ends at once.
int wakeRead = -1;
int wakeWrite = -1;
bool devicesShutDown = false;
// Set by the viewer's thread when it takes the exit path, or an exit handler runs.
std::atomic<bool> exitPathTaken{false};
// Set by failExit(); read by the last exit handler.
bool exitFailed = false;

const int kExitSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Async-signal-safe.
long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec) | 1;
}

// Marks the exit path as begun now unless it has begun already; true for the first caller.
bool beginExitPath(long long now, long long& begun) {
    begun = 0;
    return exitPathStart.compare_exchange_strong(begun, now);
}

// Restores `sig`'s default action and raises it; with the signal blocked (inside its handler)
// it is taken as soon as it is unblocked again. Async-signal-safe.
void raiseWithDefaultAction(int sig) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
    raise(sig);
}

void onExitSignal(int sig) {
    const int savedErrno = errno;
    const long long now = monotonicNanoseconds();
    long long begun = 0;
    if (beginExitPath(now, begun)) {
        exitSignal.store(sig);
        if (wakeWrite >= 0) {
            const ssize_t written = write(wakeWrite, "", 1);
            static_cast<void>(written); // a full pipe wakes the waits just as well
        }
    } else if (now - begun >= kAbsorbNanoseconds) {
        raiseWithDefaultAction(sig); // the exit path hangs: end now
    }
    errno = savedErrno;
}

// Opens /dev/null on descriptor `fd` when it is closed.
void openIfClosed(int fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
        return;
    }
    const int opened = open("/dev/null", O_RDWR); // the lowest free descriptor
    if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        close(opened);
    }
}

// The exit handler of the viewer's own: whichever way the process ends, the devices are shut
// down (a second quit signal during it is taken as during the exit path).
void shutDownAtExit() {
    exitPathTaken = true;
    long long begun = 0;
    beginExitPath(monotonicNanoseconds(), begun);
    shutDownDevicesOnce();
}

// The last exit handler to run (prepareProcess() registers it first), once every file is
// closed: a process that a quit signal sent down the exit path ends by that signal; otherwise an
// exit with status 0 becomes 1 when an output failed.
void settleExitStatus() {
    const int sig = exitSignal.load();
    if (sig != 0) {
        std::fflush(nullptr);
        raiseWithDefaultAction(sig);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, sig);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        std::_Exit(128 + sig); // not reached: the signal ends the process
    }
    if (exitFailed) {
        std::fflush(nullptr);
        std::_Exit(1);
    }
}

} // namespace

void prepareProcess() {
    for (int fd = 0; fd <= 2; ++fd) {
        openIfClosed(fd);
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    guardConsole();
    std::atexit(settleExitStatus);
}

void failExit() {
    exitFailed = true;
}

// Installs onExitSignal for the three signals, leaving alone any that is ignored already. The
// three are blocked while the handler runs, so two arriving together are taken one at a time.
void installExitHandlers() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = fds[0];
        wakeWrite = fds[1];
    }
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
    std::atexit(shutDownAtExit);
}

void shutDownDevicesOnce() {
    if (scene.hapticsActive > 0 && !devicesShutDown) {
        devicesShutDown = true;
        stopHaptics();
    }
}

void exitViewer() {
    exitPathTaken = true;
    long long begun = 0;
    beginExitPath(monotonicNanoseconds(), begun);
    shutDownDevicesOnce();
    std::exit(0);
}

void exitIfSignalled() {
    if (exitSignal.load() != 0) {
        exitViewer();
    }
}

bool waitReadable(int fd, int milliseconds) {
    exitIfSignalled();
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    const int ready = poll(fds, 2, milliseconds);
    exitIfSignalled();
    return ready > 0 && fds[0].revents != 0;
}

WriteWait waitWritable(int fd, int milliseconds) {
    const bool heedSignals = !exitPathTaken;
    if (heedSignals && exitSignal.load() != 0) {
        return WriteWait::Signalled;
    }
    pollfd fds[2] = {{fd, POLLOUT, 0}, {heedSignals ? wakeRead : -1, POLLIN, 0}};
    const int ready = poll(fds, 2, milliseconds);
    if (heedSignals && exitSignal.load() != 0) {
        return WriteWait::Signalled;
    }
    // Interrupted by an absorbed signal: the caller tries its write again and waits what is left.
    const bool retry = ready < 0 && errno == EINTR;
    return retry || (ready > 0 && fds[0].revents != 0) ? WriteWait::Ready : WriteWait::TimedOut;
}

bool onExitPath() {
    return exitPathTaken;
}

} // namespace tolvane
