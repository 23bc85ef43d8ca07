// SPDX-License-Identifier: Apache-2.0
// The stylus sources of the demonstration viewer, end to end: a recorded run replayed to the
// same arm angles frame for frame, start-up refusing bad replay files, output files and options
// before any window opens, live controllers with none connected, and the shipped viewer holding
// none of it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/sim_run.hpp"
#include "tests/support/viewer_process.hpp"
#include "tests/support/work_dir.hpp"

using namespace tolvane::test;

namespace {

TEST(StylusSourcesE2E, ReplayedTrackRunDrivesTheArmsToTheSameAnglesFrameForFrame) {
    ScopedWorkDir dir("tolvane-styluses");
    ASSERT_TRUE(dir.ok());
    const SimRun recorded =
        runSim(dir.path(), "--track --frames 90 --record rec.txt --angles recorded.txt");
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    const SimRun replayed =
        runSim(dir.path(), "--track --frames 90 --styluses replay:rec.txt --angles replayed.txt");
    ASSERT_EQ(replayed.code, 0) << replayed.err;

    const std::vector<std::string> a = readLines(dir.path() + "/recorded.txt");
    const std::vector<std::string> b = readLines(dir.path() + "/replayed.txt");
    ASSERT_GE(a.size(), 90u);
    ASSERT_GE(b.size(), 90u);
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        ASSERT_EQ(a[i], b[i]) << "frame line " << i;
    }
    // The arms really moved with the styluses: the run is not a still picture.
    EXPECT_NE(a[5].substr(a[5].find(' ')), a[80].substr(a[80].find(' ')));
    // Both styluses are in the recording, one reading per frame each, after the header.
    const std::vector<std::string> rec = readLines(dir.path() + "/rec.txt");
    ASSERT_FALSE(rec.empty());
    EXPECT_EQ(rec[0], "tolvane-stylus-recording 1");
    int second = 0;
    for (const std::string& l : rec) {
        second += l.compare(0, 2, "2 ") == 0 ? 1 : 0;
    }
    EXPECT_GE(second, 90);
}

TEST(StylusSourcesE2E, BadStartUpInputStopsBeforeTheWindowWithExitCodeTwo) {
    ScopedWorkDir dir("tolvane-styluses");
    ASSERT_TRUE(dir.ok());
    const std::string header = "tolvane-stylus-recording 1\n";
    const std::string good = "1 0 0 0 1 0 0 0 1 0 0 0 1 0 0\n";
    mkdir((dir.path() + "/a-directory").c_str(), 0755);
    ASSERT_EQ(mkfifo((dir.path() + "/a-fifo").c_str(), 0644), 0); // no writer ever opens it
    std::string crOnly = "tolvane-stylus-recording 1\r";
    for (int i = 0; i < 3000; ++i) {
        crOnly += "1 0 0 0 1 0 0 0 1 0 0 0 1 0 0\r";
    }
    const std::string options = runCommand(quoted(builtBinary("tolvane-sim")) + " --help");
    struct Case {
        const char* name;
        std::string content; // written to bad.txt unless empty
        std::string args;
        std::string message;       // the whole line on standard error
        bool listsOptions = false; // followed by the list of options
    };
    const Case cases[] = {
        {"missing file", "", "--styluses replay:none.txt",
         "tolvane-sim: none.txt: cannot be read: No such file or directory"},
        {"directory", "", "--styluses replay:a-directory",
         "tolvane-sim: a-directory: not a regular file (a directory)"},
        {"FIFO", "", "--styluses replay:a-fifo",
         "tolvane-sim: a-fifo: not a regular file (a FIFO)"},
        {"endless device", "", "--styluses replay:/dev/zero",
         "tolvane-sim: /dev/zero: not a regular file (a character device)"},
        {"CR-only line ends", crOnly, "--styluses replay:bad.txt",
         "tolvane-sim: bad.txt:1: the line is longer than 4096 characters"},
        {"position beyond the scene's floats", header + "1 1e40 0 0 1 0 0 0 1 0 0 0 1 0 0\n",
         "--styluses replay:bad.txt",
         "tolvane-sim: bad.txt:2: number 2 is too large for the scene (a stylus coordinate is at "
         "most 3e+39 mm either way)"},
        {"stylus 2 only", header + "2 0 0 0 1 0 0 0 1 0 0 0 1 0 0\n", "--styluses replay:bad.txt",
         "tolvane-sim: bad.txt: holds no reading of stylus 1"},
        {"empty file", "\n", "--styluses replay:bad.txt",
         "tolvane-sim: bad.txt:1: not a stylus recording (the first line must be "
         "\"tolvane-stylus-recording 1\")"},
        {"another format", "1 2 3\n", "--styluses replay:bad.txt",
         "tolvane-sim: bad.txt:1: not a stylus recording (the first line must be "
         "\"tolvane-stylus-recording 1\")"},
        {"another version", "tolvane-stylus-recording 2\n" + good, "--styluses replay:bad.txt",
         "tolvane-sim: bad.txt:1: format version \"2\" is not one this program reads (it reads 1)"},
        {"too few numbers", header + good + "2 0 0 0 1 0 0 0 1 0 0 0 1 0\n",
         "--styluses replay:bad.txt",
         "tolvane-sim: bad.txt:3: a reading holds 15 numbers, this line 14"},
        {"too many numbers", header + "1 0 0 0 1 0 0 0 1 0 0 0 1 0 0 0\n",
         "--styluses replay:bad.txt",
         "tolvane-sim: bad.txt:2: a reading holds 15 numbers, this line 16"},
        {"not a number", header + good + good + "1 0 0 x 1 0 0 0 1 0 0 0 1 0 0\n",
         "--styluses replay:bad.txt", "tolvane-sim: bad.txt:4: \"x\" is not a number"},
        {"not finite", header + "1 0 nan 0 1 0 0 0 1 0 0 0 1 0 0\n", "--styluses replay:bad.txt",
         "tolvane-sim: bad.txt:2: number 3 is not finite"},
        {"infinite", header + "1 0 0 0 1 0 0 0 1 0 0 0 inf 0 0\n", "--styluses replay:bad.txt",
         "tolvane-sim: bad.txt:2: number 13 is not finite"},
        {"stylus 3", header + "3 0 0 0 1 0 0 0 1 0 0 0 1 0 0\n", "--styluses replay:bad.txt",
         "tolvane-sim: bad.txt:2: the stylus number must be 1 or 2"},
        {"button 2", header + "1 0 0 0 1 0 0 0 1 0 0 0 1 2 0\n", "--styluses replay:bad.txt",
         "tolvane-sim: bad.txt:2: a button must be 0 or 1"},
        {"recording not writable", "", "--record a-directory/x/rec.txt",
         "tolvane-sim: a-directory/x/rec.txt: cannot be written: No such file or directory"},
        {"angle file not writable", "", "--angles a-directory/x/angles.txt",
         "tolvane-sim: a-directory/x/angles.txt: cannot be written: No such file or directory"},
        {"call log not writable", "", "--call-log a-directory/x/calls.txt",
         "tolvane-sim: a-directory/x/calls.txt: cannot be written: No such file or directory"},
        {"mistyped option", "", "--frame 5", "tolvane-sim: unknown option --frame", true},
        {"option with =", "", "--frames=5", "tolvane-sim: unknown option --frames=5", true},
        {"frames out of range", "", "--frames 99999999999999999999",
         "tolvane-sim: --frames 99999999999999999999: not a valid N; see --help"},
        {"seconds out of range", "", "--seconds 1e999",
         "tolvane-sim: --seconds 1e999: not a valid S; see --help"},
        {"unknown source", "", "--styluses joystick",
         "tolvane-sim: unknown stylus source \"joystick\"; use scripted, controllers or "
         "replay:FILE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.content.empty()) {
            ASSERT_TRUE(dir.writeFile("bad.txt", c.content));
        }
        // No X server answers on this display: had start-up gone on to open the window, GLUT
        // would have ended the process with its own message and exit code 1. A refusal comes
        // at once: a wait on the FIFO or a read of the endless device would run into the limit.
        const SimRun r = runSim(dir.path(), c.args, ":97", 10);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, c.message + (c.listsOptions ? "\n" + options : ""));
    }
}

TEST(StylusSourcesE2E, ControllersWithNoneConnectedRunWithoutHaptics) {
    ViewerProcess viewer(builtBinary("tolvane-sim"), "", {"--styluses", "controllers"});
    ASSERT_NE(viewer.waitForWindow("Tolvane"), 0UL);
    EXPECT_EQ(viewer.errorOutput(),
              "tolvane-sim: no game controller or joystick connected; running without haptics\n");
    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
}

TEST(StylusSourcesE2E, HelpGivesEveryOptionOnItsOwnLine) {
    const std::string help = runCommand(quoted(builtBinary("tolvane-sim")) + " --help");
    for (const char* option : {"--track", "--frames N", "--seconds S", "--styluses SOURCE",
                               "--record FILE", "--angles FILE", "--call-log FILE", "--help"}) {
        EXPECT_NE(help.find("\n  " + std::string(option) + " "), std::string::npos) << option;
    }
    EXPECT_NE(help.find("scripted (default), controllers, replay:FILE"), std::string::npos);
}

TEST(StylusSourcesE2E, ShippedViewerHoldsNoSimulationOrSdlCode) {
    const auto symbols = [](const std::string& binary, const std::string& pattern) {
        return std::stoi(runCommand("nm -C " + quoted(builtBinary(binary)) + " | grep -cE '" +
                                    pattern + "' || true"));
    };
    const auto needsSdl = [](const std::string& binary) {
        return runCommand("readelf -d " + quoted(builtBinary(binary)) +
                          " | grep -c libSDL2 || true");
    };
    const std::string simulation = "tolvane::devsim::|attachControllers|StylusScript";
    const std::string sdl = " [TtUu] SDL_";
    EXPECT_EQ(symbols("tolvane", simulation), 0);
    EXPECT_EQ(symbols("tolvane", sdl), 0);
    EXPECT_EQ(needsSdl("tolvane"), "0");
    // The same checks find both in the demonstration viewer, so they can see what they look for.
    EXPECT_GT(symbols("tolvane-sim", simulation), 0);
    EXPECT_GT(symbols("tolvane-sim", sdl), 0);
    EXPECT_EQ(needsSdl("tolvane-sim"), "1");
}

} // namespace
