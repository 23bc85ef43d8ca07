// SPDX-License-Identifier: Apache-2.0
// The call log of tolvane-sim and tolvane-studio on every way out: the run limits, the quitting
// key, a window closed by a real window manager and the three quit signals, with no stylus ever
// attached, with styluses from start-up and (the studio) with styluses attached from its panel
// while it runs. The log is written as the process ends, after the device shutdown: it must be
// whole (the shutdown last when a device ran) and the status the one that way out documents.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/call_log.hpp"
#include "tests/support/private_display.hpp"
#include "tests/support/viewer_process.hpp"

using namespace tolvane::test;

namespace {

enum class Way { Frames, Seconds, Key, WindowManager, Sigint, Sigterm, Sighup };
enum class Styluses { None, AtStart, FromPanel };

struct ExitCase {
    std::string name;
    bool studio;
    Styluses styluses;
    Way way;
};

void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<ExitCase> exitCases() {
    const std::pair<Way, const char*> ways[] = {
        {Way::Frames, "Frames"}, {Way::Seconds, "Seconds"},
        {Way::Key, "Key"},       {Way::WindowManager, "WindowManagerClose"},
        {Way::Sigint, "SIGINT"}, {Way::Sigterm, "SIGTERM"},
        {Way::Sighup, "SIGHUP"}};
    const std::pair<Styluses, const char*> styluses[] = {
        {Styluses::None, "NoStylus"},
        {Styluses::AtStart, "Styluses"},
        {Styluses::FromPanel, "StylusesFromThePanel"}};
    std::vector<ExitCase> cases;
    for (bool studio : {false, true}) {
        for (const auto& s : styluses) {
            for (const auto& w : ways) {
                const bool limit = w.first == Way::Frames || w.first == Way::Seconds;
                if (s.first == Styluses::FromPanel && (!studio || limit)) {
                    continue; // a panel to attach from, and time to do it in
                }
                cases.push_back({std::string(studio ? "Studio" : "Sim") + s.second + w.second,
                                 studio, s.first, w.first});
            }
        }
    }
    return cases;
}

// The studio's 1680 x 800 window: the insight panel's Styluses tab and stylus 1's Attach button
// (scripted paths, the source it offers first).
constexpr int kTabsY = 60, kStylusTabX = 1422, kAttachX = 1490, kStylus1RowY = 167;

// A click at (x, y) once a frame has shown the pointer there.
void click(ViewerProcess& studio, int x, int y) {
    studio.moveTo(x, y);
    ASSERT_TRUE(studio.waitUntilDrawn());
    runCommand("xdotool click 1");
}

class CallLogAtExit : public ::testing::TestWithParam<ExitCase> {};

TEST_P(CallLogAtExit, IsWholeWithTheDocumentedStatus) {
    const ExitCase& c = GetParam();
    std::unique_ptr<PrivateDisplay> display;
    if (c.way == Way::WindowManager) {
        display = std::make_unique<PrivateDisplay>();
        ASSERT_TRUE(display->ok());
        ASSERT_TRUE(display->startWindowManager());
    }
    ViewerLaunch launch;
    launch.args = {"--call-log", "calls.txt"};
    if (c.styluses == Styluses::AtStart) {
        launch.args.insert(launch.args.end(), {"--styluses", "scripted"});
    } else if (!c.studio) {
        // tolvane-sim attaches the scripted paths unless told otherwise; no controller is
        // connected, so this attaches none.
        launch.args.insert(launch.args.end(), {"--styluses", "controllers"});
    }
    if (c.way == Way::Frames) {
        launch.args.insert(launch.args.end(), {"--frames", "3"});
    } else if (c.way == Way::Seconds) {
        launch.args.insert(launch.args.end(), {"--seconds", "1"});
    }
    ViewerProcess viewer(c.studio ? TOLVANE_STUDIO : builtBinary("tolvane-sim"), launch);
    int expected = 0;
    if (c.way != Way::Frames && c.way != Way::Seconds) {
        ASSERT_NE(viewer.waitForWindow(c.studio ? "Tolvane Studio" : "Tolvane"), 0UL);
        if (display != nullptr) {
            ASSERT_TRUE(display->waitManaged(viewer.window()));
        }
        ASSERT_TRUE(viewer.waitUntilDrawn());
        if (c.styluses == Styluses::FromPanel) {
            click(viewer, kStylusTabX, kTabsY);
            click(viewer, kAttachX, kStylus1RowY);
            ASSERT_TRUE(viewer.waitForOutput("Styluses 1 and 2: scripted attached"))
                << viewer.output();
            ASSERT_TRUE(viewer.waitUntilDrawn()); // a frame of the styluses' calls
        }
        switch (c.way) {
        case Way::Key:
            viewer.key(c.studio ? "ctrl+q" : "Escape");
            break;
        case Way::WindowManager:
            ASSERT_TRUE(display->closeThroughWindowManager(viewer.window()));
            break;
        default: {
            const int sig = c.way == Way::Sigint    ? SIGINT
                            : c.way == Way::Sigterm ? SIGTERM
                                                    : SIGHUP;
            ASSERT_TRUE(viewer.signal(sig));
            expected = 128 + sig; // ended by the signal itself, as a shell sees it
        }
        }
    }
    EXPECT_EQ(viewer.waitForExit(), expected) << viewer.errorOutput();
    const std::string log = fileText(viewer.workDir() + "/calls.txt");
    ASSERT_FALSE(log.empty()) << viewer.errorOutput();
    EXPECT_EQ(log.back(), '\n') << "the log ends inside a line";
    const std::vector<std::string> calls = textLines(log);
    if (c.styluses == Styluses::None) {
        // The start-up's look for device 1, which is not there; nothing else touches a device.
        EXPECT_EQ(calls, (std::vector<std::string>{"hdInitDevice(Default PHANToM)", "hdGetError"}));
    } else {
        expectShutdownOnceAtTheEnd(calls);
    }
}

INSTANTIATE_TEST_SUITE_P(WaysOut, CallLogAtExit, ::testing::ValuesIn(exitCases()),
                         [](const ::testing::TestParamInfo<ExitCase>& info) {
                             return info.param.name;
                         });

} // namespace
