// SPDX-License-Identifier: Apache-2.0
// Every way out of the viewer on the real binary with two simulated styluses: a quit signal,
// one during an animated solve, a second signal during the shutdown, a window closed by a real
// window manager and an X server killed under the viewer. Each way out must leave the devices
// shut down once, in the stated order (read from the stand-in's call log, written at exit), and
// a console log that held each line as soon as it was printed.
//
// The window manager and the killed X server run on an X display of the test's own, so the
// display the other tests share is never managed or killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/private_display.hpp"
#include "tests/support/viewer_process.hpp"

using namespace tolvane::test;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kCallLog = "calls.txt";

// The shutdown of both devices as the stand-in records it; {X} stands for an identifier that
// must be the same wherever the same name appears.
const char* const kShutdown[] = {
    "hlMakeCurrent({C1})",
    "hlDeleteShapes({S1}, 1)",
    "hlBeginFrame",
    "hlStopEffect({E1})",
    "hlEndFrame",
    "hlDeleteEffects({E1}, 1)",
    "hlMakeCurrent({C2})",
    "hlDeleteShapes({S2}, 1)",
    "hlBeginFrame",
    "hlStopEffect({E2})",
    "hlEndFrame",
    "hlDeleteEffects({E2}, 1)",
    "hlMakeCurrent(0)",
    "hlDeleteContext({C1})",
    "hlDeleteContext({C2})",
    "hdDisableDevice({H1})",
    "hdDisableDevice({H2})",
};

// Checks that `calls` ends with the shutdown of the two devices that start-up opened: the
// handles and contexts are those of the start-up's hlCreateContext and the hlMakeCurrent after
// it; and that no device was disabled anywhere else.
void expectShutdownOnceAtTheEnd(const std::vector<std::string>& calls) {
    std::map<std::string, std::string> ids;
    int created = 0;
    const std::regex create(R"(hlCreateContext\((\d+)\))"), current(R"(hlMakeCurrent\((\d+)\))");
    for (size_t i = 0; i + 1 < calls.size() && created < 2; ++i) {
        std::smatch h, c;
        if (std::regex_match(calls[i], h, create) && std::regex_match(calls[i + 1], c, current)) {
            ++created;
            ids["H" + std::to_string(created)] = h[1];
            ids["C" + std::to_string(created)] = c[1];
        }
    }
    ASSERT_EQ(created, 2) << "start-up of both devices not in the call log";

    const size_t n = sizeof kShutdown / sizeof kShutdown[0];
    ASSERT_GE(calls.size(), n);
    const std::regex slot(R"(\{(\w+)\})");
    for (size_t k = 0; k < n; ++k) {
        const std::string& got = calls[calls.size() - n + k];
        const std::string want = kShutdown[k];
        // Turn the pattern into a regular expression with one group per {X}.
        std::vector<std::string> names;
        std::string pattern;
        auto at = want.cbegin();
        for (std::sregex_iterator it(want.begin(), want.end(), slot), end; it != end; ++it) {
            pattern += std::regex_replace(std::string(at, want.cbegin() + it->position()),
                                          std::regex(R"([()])"), R"(\$&)");
            pattern += R"((\d+))";
            names.push_back((*it)[1]);
            at = want.cbegin() + it->position() + it->length();
        }
        pattern +=
            std::regex_replace(std::string(at, want.cend()), std::regex(R"([()])"), R"(\$&)");
        std::smatch m;
        ASSERT_TRUE(std::regex_match(got, m, std::regex(pattern)))
            << "shutdown call " << k << ": " << got << ", want " << want;
        for (size_t g = 0; g < names.size(); ++g) {
            auto bound = ids.emplace(names[g], m[g + 1]);
            EXPECT_EQ(bound.first->second, m[g + 1]) << "shutdown call " << k << ": " << got;
        }
    }
    EXPECT_NE(ids["S1"], ids["S2"]);
    EXPECT_NE(ids["E1"], ids["E2"]);
    int disables = 0;
    for (const std::string& call : calls) {
        disables += call.rfind("hdDisableDevice(", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(disables, 2) << "the shutdown ran more than once";
}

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

class QuitSignal : public ::testing::TestWithParam<int> {};

TEST_P(QuitSignal, ShutsTheDevicesDownAndExitsZeroWithTheLogKept) {
    ViewerProcess viewer(builtBinary("tolvane-sim"), simulated());
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    printTwoAngleLines(viewer);

    ASSERT_TRUE(viewer.signal(GetParam()));
    EXPECT_EQ(viewer.waitForExit(), 0) << viewer.errorOutput();
    EXPECT_EQ(viewer.output(), kAnglesZero + kAnglesS1);
    expectShutdownOnceAtTheEnd(readLines(viewer.workDir() + "/" + kCallLog));
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(sigabbrev_np(info.param));
                         });

TEST(ExitPathsE2E, SignalDuringAnAnimatedSolveEndsItWithinThePass) {
    ViewerProcess viewer(builtBinary("tolvane-sim"), simulated());
    ASSERT_NE(viewer.waitForWindow(), 0UL);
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

    ASSERT_TRUE(viewer.signal(SIGINT));
    // Far less than the 50 s the solve of arm 1 alone still had to go.
    EXPECT_EQ(viewer.waitForExit(10), 0) << viewer.errorOutput();
    const std::string out = viewer.output();
    EXPECT_EQ(count(out, "CCD Algorithm - Solved in "), 0u) << out;
    EXPECT_EQ(out, kAnglesZero);
    expectShutdownOnceAtTheEnd(readLines(viewer.workDir() + "/" + kCallLog));
}

// Whether the process's main thread is inside the system call `number` (it is blocked there
// when it stays so).
bool inSystemCall(int pid, long number) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long current = -1;
    return bool(in >> current) && current == number;
}

TEST(ExitPathsE2E, SecondSignalWhileTheShutdownHangsEndsTheProcessAtOnce) {
    // The call log is written after the device shutdown on the way out; as a FIFO of one page
    // that its reader (this test) never reads, that write never returns once the log outgrows
    // the page, so the exit path hangs there and only a second signal can end the process.
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ViewerLaunch launch = simulated();
    launch.workDir = dir.path();
    const std::string fifo = launch.workDir + "/" + kCallLog;
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader =
        open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); // lets the viewer open it
    ASSERT_GE(reader, 0);
    ASSERT_GT(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    ViewerProcess viewer(builtBinary("tolvane-sim"), launch);
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    for (int i = 0; i < 3; ++i) { // frames enough for a log of more than a page
        ASSERT_TRUE(viewer.waitUntilDrawn());
    }
    ASSERT_TRUE(viewer.signal(SIGTERM));
    // The first signal has been taken: the exit path waits in the write of the call log.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (!inSystemCall(viewer.pid(), SYS_write) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(inSystemCall(viewer.pid(), SYS_write)) << "the exit path never reached the log";
    ASSERT_TRUE(viewer.signal(SIGINT));
    // Ended by the second signal's default action (128 + its number), not by the exit path.
    EXPECT_EQ(viewer.waitForExit(), 128 + SIGINT);
    close(reader);
}

TEST(ExitPathsE2E, SignalIgnoredAtStartStaysIgnored) {
    ViewerProcess viewer(builtBinary("tolvane-sim"), simulated({SIGHUP}));
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    ASSERT_TRUE(viewer.signal(SIGHUP));
    printTwoAngleLines(viewer); // still running and answering
    ASSERT_TRUE(viewer.signal(SIGTERM));
    EXPECT_EQ(viewer.waitForExit(), 0);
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

} // namespace
