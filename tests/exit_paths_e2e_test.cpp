// SPDX-License-Identifier: Apache-2.0
// Every way out of the viewer on the real binaries, most with two simulated styluses: quit
// signals (one, two close together, one during an animated solve, a further one while the exit
// path hangs), a window closed by a real window manager (also during an animated solve), an X
// server killed under the viewer, and a console that is closed or goes away. Each way out must
// leave the devices shut down once, in the stated order (read from the stand-in's call log,
// written at exit), a console log that held each line as soon as it was printed, and the status
// that tells how the process ended.
//
// The window manager and the killed X server run on an X display of the test's own, so the
// display the other tests share is never managed or killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/call_log.hpp"
#include "tests/support/private_display.hpp"
#include "tests/support/viewer_process.hpp"

using namespace tolvane::test;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kCallLog = "calls.txt";

const std::string kAnglesZero =
    "Angles: [S1=  0.0 S2=  0.0 S3=  0.0] [E1=  0.0 E2=  0.0] [W1=  0.0 W2=  0.0]\n";
const std::string kAnglesS1 =
    "Angles: [S1=  2.0 S2=  0.0 S3=  0.0] [E1=  0.0 E2=  0.0] [W1=  0.0 W2=  0.0]\n";

// The viewer with styluses and a call log, in a working directory of its own.
ViewerLaunch simulated(std::vector<int> ignored = {}) {
    ViewerLaunch launch;
    launch.args = {"--call-log", kCallLog};
    launch.ignoredSignals = std::move(ignored);
    return launch;
}

// Prints two angle lines and waits until both are in the log file, before any way out: each
// line must reach the file when it is printed.
void printTwoAngleLines(ViewerProcess& viewer) {
    viewer.key("numbersign");
    viewer.key("1");
    viewer.key("numbersign");
    ASSERT_TRUE(viewer.waitForOutput(kAnglesZero + kAnglesS1)) << viewer.output();
}

// One quit signal sent to one of the executables (tolvane-sim with styluses and a call log).
struct SignalCase {
    const char* name;
    const char* binary;
    int sig;
};

void PrintTo(const SignalCase& c, std::ostream* os) {
    *os << c.name;
}

const SignalCase kSignalCases[] = {
    {"SimSIGINT", "tolvane-sim", SIGINT},  {"SimSIGTERM", "tolvane-sim", SIGTERM},
    {"SimSIGHUP", "tolvane-sim", SIGHUP},  {"ViewerSIGINT", "tolvane", SIGINT},
    {"ViewerSIGTERM", "tolvane", SIGTERM},
};

ViewerLaunch launchFor(const std::string& binary) {
    return binary == "tolvane-sim" ? simulated() : ViewerLaunch{};
}

class QuitSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(QuitSignal, ShutsTheDevicesDownThenEndsByTheSignalWithTheLogKept) {
    const SignalCase& c = GetParam();
    ViewerProcess viewer(builtBinary(c.binary), launchFor(c.binary));
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    printTwoAngleLines(viewer);

    ASSERT_TRUE(viewer.signal(c.sig));
    // 128 + the signal's number: ended by the signal itself, as a shell sees it.
    EXPECT_EQ(viewer.waitForExit(), 128 + c.sig) << viewer.errorOutput();
    EXPECT_EQ(viewer.output(), kAnglesZero + kAnglesS1);
    if (std::string(c.binary) == "tolvane-sim") {
        expectShutdownOnceAtTheEnd(readLines(viewer.workDir() + "/" + kCallLog));
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::ValuesIn(kSignalCases),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ExitPathsE2E, TwoHangupsCloseTogetherShutDownOnce) {
    // A terminal that closes sends SIGHUP twice: the shell's and the kernel's.
    ViewerProcess viewer(builtBinary("tolvane-sim"), simulated());
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    printTwoAngleLines(viewer);

    ASSERT_TRUE(viewer.signal(SIGHUP));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(viewer.signal(SIGHUP));
    EXPECT_EQ(viewer.waitForExit(), 128 + SIGHUP) << viewer.errorOutput();
    expectShutdownOnceAtTheEnd(readLines(viewer.workDir() + "/" + kCallLog));
}

// A way out taken while an animated solve is under way.
struct SolveExitCase {
    const char* name;
    bool throughWindowManager; // the window closed through openbox; otherwise SIGINT
    int status;
};

void PrintTo(const SolveExitCase& c, std::ostream* os) {
    *os << c.name;
}

class AnimatedSolveExit : public ::testing::TestWithParam<SolveExitCase> {};

TEST_P(AnimatedSolveExit, EndsTheSolveWithinAPassAndShutsDown) {
    const SolveExitCase& c = GetParam();
    std::unique_ptr<PrivateDisplay> display;
    if (c.throughWindowManager) {
        display = std::make_unique<PrivateDisplay>();
        ASSERT_TRUE(display->ok());
        ASSERT_TRUE(display->startWindowManager());
    }
    ViewerProcess viewer(builtBinary("tolvane-sim"), simulated());
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    if (display != nullptr) {
        ASSERT_TRUE(display->waitManaged(viewer.window()));
    }
    // Arm 1's target 60 cm further along x, out of reach: the animated solve would run all 201
    // passes, 250 ms each, and print its report only at the end.
    std::string steps;
    for (int i = 0; i < 60; ++i) {
        steps += " ctrl+Up";
    }
    viewer.key(steps);
    viewer.key("numbersign");
    ASSERT_TRUE(viewer.waitForOutput(kAnglesZero));
    const WindowImage before = captureWindow(viewer.window());
    viewer.key("at");
    // From the first passes on, arm 1's upper half leaves the upright pose: the solve is under
    // way. (The stylus markers are small and far from this part of the window.)
    const PixelRect upperHalf{240, 80, 320, 230};
    auto solving = [&](const WindowImage& now) {
        return changedPixels(before, now, upperHalf) > 2000;
    };
    ASSERT_TRUE(solving(captureUntil(viewer.window(), solving)))
        << "the animated solve did not start";

    if (display != nullptr) {
        ASSERT_TRUE(display->closeThroughWindowManager(viewer.window()));
    } else {
        ASSERT_TRUE(viewer.signal(SIGINT));
    }
    // Far less than the 50 s the solve of arm 1 alone still had to go.
    EXPECT_EQ(viewer.waitForExit(10), c.status) << viewer.errorOutput();
    const std::string out = viewer.output();
    EXPECT_EQ(count(out, "CCD Algorithm - Solved in "), 0u) << out;
    EXPECT_EQ(out, kAnglesZero);
    expectShutdownOnceAtTheEnd(readLines(viewer.workDir() + "/" + kCallLog));
}

INSTANTIATE_TEST_SUITE_P(WaysOut, AnimatedSolveExit,
                         ::testing::Values(SolveExitCase{"SIGINT", false, 128 + SIGINT},
                                           SolveExitCase{"WindowManagerClose", true, 0}),
                         [](const ::testing::TestParamInfo<SolveExitCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ExitPathsE2E, SignalAfterTheExitPathHasRunTwoSecondsEndsItAtOnce) {
    // The call log is written as the process ends, after the device shutdown, into a FIFO with a
    // pipe of one page that the test reads one page a second: each wait for the reader
    // is well inside its 2 s, so the exit path goes on for as long as the long log lasts, and
    // only a further signal can end the process sooner. The log is long once enough frames have
    // been drawn (each adds its library calls), as the angle file counts them.
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ViewerLaunch launch = simulated();
    launch.workDir = dir.path();
    launch.args.insert(launch.args.end(), {"--angles", "angles.txt"});
    const std::string log = launch.workDir + "/" + kCallLog;
    ASSERT_EQ(mkfifo(log.c_str(), 0600), 0);
    const int reader = open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    ASSERT_GT(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    ViewerProcess viewer(builtBinary("tolvane-sim"), launch);
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    printTwoAngleLines(viewer);
    ASSERT_TRUE(viewer.waitUntilDrawn());
    // 50 frames: some 40 KB of calls, ten pages, so ten seconds of the exit path.
    const Clock::time_point framesDeadline = Clock::now() + std::chrono::seconds(60);
    while (readLines(dir.path() + "/angles.txt").size() < 50 && Clock::now() < framesDeadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(readLines(dir.path() + "/angles.txt").size(), 50u);

    std::atomic<bool> reading{true};
    std::thread slowReader([&] {
        char page[4096];
        while (reading) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            static_cast<void>(read(reader, page, sizeof page) > 0);
        }
    });
    const Clock::time_point sent = Clock::now();
    ASSERT_TRUE(viewer.signal(SIGTERM));
    const bool reached = waitUntilWaitingToWrite(viewer.pid(), 20);
    // The exit path began when the first signal arrived, before now.
    const Clock::time_point writing = Clock::now();
    if (reached && writing - sent < std::chrono::milliseconds(1500)) {
        // Well inside the first two seconds: absorbed.
        EXPECT_TRUE(viewer.signal(SIGHUP));
    }
    std::this_thread::sleep_until(writing + std::chrono::milliseconds(2100));
    const bool stillWriting = viewer.signal(0) && waitsToWrite(viewer.pid());
    EXPECT_TRUE(viewer.signal(SIGINT));
    // Ended by the further signal's default action (128 + its number), not by the exit path.
    const int status = viewer.waitForExit();
    reading = false;
    slowReader.join();
    close(reader);
    ASSERT_TRUE(reached) << "the exit path never reached the log";
    EXPECT_TRUE(stillWriting) << "ended before the further signal";
    EXPECT_EQ(status, 128 + SIGINT);
}

TEST(ExitPathsE2E, SignalIgnoredAtStartStaysIgnored) {
    ViewerProcess viewer(builtBinary("tolvane-sim"), simulated({SIGHUP}));
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    ASSERT_TRUE(viewer.signal(SIGHUP));
    printTwoAngleLines(viewer); // still running and answering
    ASSERT_TRUE(viewer.signal(SIGTERM));
    EXPECT_EQ(viewer.waitForExit(), 128 + SIGTERM);
    expectShutdownOnceAtTheEnd(readLines(viewer.workDir() + "/" + kCallLog));
}

TEST(ExitPathsE2E, WindowClosedThroughTheWindowManager) {
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    ASSERT_TRUE(display.startWindowManager());
    ViewerProcess viewer(builtBinary("tolvane-sim"), simulated());
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    ASSERT_TRUE(display.waitManaged(viewer.window()));
    printTwoAngleLines(viewer);

    ASSERT_TRUE(display.closeThroughWindowManager(viewer.window()));
    // GLUT's own handling ends the process, without "Program Ended".
    EXPECT_EQ(viewer.waitForExit(), 0) << viewer.errorOutput();
    EXPECT_EQ(viewer.output(), kAnglesZero + kAnglesS1);
    expectShutdownOnceAtTheEnd(readLines(viewer.workDir() + "/" + kCallLog));
}

TEST(ExitPathsE2E, XServerKilledUnderTheViewerLeavesNoDeviceEnabled) {
    PrivateDisplay display;
    ASSERT_TRUE(display.ok());
    ViewerProcess viewer(builtBinary("tolvane-sim"), simulated());
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    printTwoAngleLines(viewer);

    display.killServer();
    const int status = viewer.waitForExit();
    // Xlib reports the lost connection and ends the process with its own exit code. Its words
    // depend on how the read failed: a broken pipe, or another error such as EAGAIN.
    EXPECT_GT(status, 0);
    EXPECT_LT(status, 128) << "ended by a signal, not by an exit";
    const std::string errors = viewer.errorOutput();
    const bool brokenPipe =
        errors.find("X connection to " + display.name() + " broken") != std::string::npos;
    const bool otherError =
        errors.find("fatal IO error") != std::string::npos &&
        errors.find("on X server \"" + display.name() + "\"") != std::string::npos;
    EXPECT_TRUE(brokenPipe || otherError) << errors;
    EXPECT_EQ(viewer.output(), kAnglesZero + kAnglesS1);
    expectShutdownOnceAtTheEnd(readLines(viewer.workDir() + "/" + kCallLog));
}

// Where descriptor `fd` of process `pid` leads.
std::string descriptorTarget(int pid, int fd) {
    char target[256] = {};
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, size_t(n)) : std::string();
}

// A console that is closed at start-up or goes away while the viewer runs.
struct ConsoleCase {
    const char* name;
    const char* binary;
    Console out, err;
    // tolvane-sim's stylus 2 is a 3-D mouse whose daemon is missing, so the start prints a line
    // on standard error.
    bool errorLineAtStart = false;
};

void PrintTo(const ConsoleCase& c, std::ostream* os) {
    *os << c.name;
}

const ConsoleCase kConsoleCases[] = {
    {"PipeClosedByItsReader", "tolvane-sim", Console::Pipe, Console::Pipe},
    {"OutputClosed", "tolvane-sim", Console::Closed, Console::Log},
    {"ErrorClosed", "tolvane-sim", Console::Log, Console::Closed},
    {"OutputOnAFullDisk", "tolvane-sim", Console::FullDisk, Console::Log},
    {"ViewerOutputClosed", "tolvane", Console::Closed, Console::Log},
    {"ViewerOutputReadOnly", "tolvane", Console::ReadOnly, Console::Log},
    {"SimErrorReadOnly", "tolvane-sim", Console::Log, Console::ReadOnly, true},
};

class ConsoleGone : public ::testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleGone, ViewerRunsOnAndQuitsWithStatusZero) {
    const ConsoleCase& c = GetParam();
    ViewerLaunch launch = launchFor(c.binary);
    launch.out = c.out;
    launch.err = c.err;
    if (c.errorLineAtStart) {
        launch.args.insert(launch.args.end(), {"--styluses", "scripted,spacemouse"});
        launch.env.push_back("SPNAV_SOCKET=/nonexistent/tolvane-test.sock");
    }
    ViewerProcess viewer(builtBinary(c.binary), launch);
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    // A descriptor closed at start-up is opened on /dev/null, not taken by the X connection
    // or a file.
    for (int fd : {1, 2}) {
        if ((fd == 1 ? c.out : c.err) == Console::Closed) {
            EXPECT_EQ(descriptorTarget(viewer.pid(), fd), "/dev/null") << "descriptor " << fd;
        }
    }
    if (c.out == Console::Pipe) {
        // The console works until its reader goes away, as `| head -1` does.
        viewer.key("numbersign");
        ASSERT_TRUE(viewer.readConsole(kAnglesZero));
        viewer.closeConsole();
    }
    // Each "#" prints a line that cannot be written (or goes to /dev/null).
    viewer.key("numbersign 1 numbersign");
    if (c.out == Console::Log) {
        ASSERT_TRUE(viewer.waitForOutput(kAnglesZero + kAnglesS1));
    }
    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(), 0) << viewer.errorOutput();
    // (Without stylus 2 only device 1 runs, which the shutdown check does not expect.)
    if (std::string(c.binary) == "tolvane-sim" && !c.errorLineAtStart) {
        expectShutdownOnceAtTheEnd(readLines(viewer.workDir() + "/" + kCallLog));
    }
}

INSTANTIATE_TEST_SUITE_P(Consoles, ConsoleGone, ::testing::ValuesIn(kConsoleCases),
                         [](const ::testing::TestParamInfo<ConsoleCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
