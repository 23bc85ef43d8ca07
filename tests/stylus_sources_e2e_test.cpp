// SPDX-License-Identifier: Apache-2.0
// The stylus sources of the demonstration viewer, end to end: a recorded run replayed to the
// The stylus sources of the demonstration viewer, end to end: a recorded run replayed to the
// same arm angles frame for frame, start-up refusing bad replay files, output files, options and
// source lists before any window opens, a 3-D mouse (through a scripted spacenavd) and a
// controller (a virtual SDL pad) driving one arm each, live sources with nothing to read, and
// the shipped viewer holding none of it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sim_run.hpp"
#include "tests/support/spacenav_daemon.hpp"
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
         "tolvane-sim: unknown stylus source \"joystick\"; use scripted, controllers, spacemouse "
         "or replay:FILE"},
        {"unknown source after a known one", "", "--styluses spacemouse,",
         "tolvane-sim: unknown stylus source \"\"; use scripted, controllers, spacemouse or "
         "replay:FILE"},
        {"a source twice", "", "--styluses controllers,controllers",
         "tolvane-sim: stylus source \"controllers\" is named twice"},
        {"three sources", "", "--styluses spacemouse,controllers,scripted",
         "tolvane-sim: at most two stylus sources, one for each stylus: "
         "\"spacemouse,controllers,scripted\""},
        {"a bad replay beside a live source", "", "--styluses spacemouse,replay:none.txt",
         "tolvane-sim: none.txt: cannot be read: No such file or directory"},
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

// The environment that points a viewer at `daemon` and plugs one virtual pad into it with its
// axes as `pad` gives them ("AXIS:VALUE,...").
std::vector<std::string> liveEnvironment(const std::string& socket, const std::string& pad) {
    // The preloaded library comes before the sanitizer's runtime in a sanitizer build.
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {"SPNAV_SOCKET=" + socket, std::string("LD_PRELOAD=") + TOLVANE_VIRTUAL_PAD,
            "TOLVANE_VIRTUAL_PAD=" + pad,
            std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                ":verify_asan_link_order=0"};
}

// The numbers of a line of text.
std::vector<double> numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    for (double x; in >> x;) {
        v.push_back(x);
    }
    return v;
}

TEST(StylusSourcesE2E, SpacemouseAndControllerEachDriveTheirOwnArm) {
    ScopedWorkDir dir("tolvane-styluses");
    ASSERT_TRUE(dir.ok());
    SpacenavDaemon daemon(dir.path() + "/spnav.sock");
    ASSERT_TRUE(daemon.ok());
    ViewerLaunch launch;
    launch.workDir = dir.path();
    launch.args = {"--styluses", "spacemouse,controllers",
                   "--track",    "--frames",
                   "150",        "--record",
                   "rec.txt",    "--angles",
                   "angles.txt"};
    // The pad's left stick half up (stylus 2 along +y); the 3-D mouse pushed along +x.
    launch.env = liveEnvironment(daemon.path(), "1:-16000");
    ViewerProcess viewer(builtBinary("tolvane-sim"), launch);
    ASSERT_TRUE(daemon.waitForClients(1));
    ASSERT_TRUE(daemon.motion(250, 0, 0, 0, 0, 0));
    EXPECT_EQ(viewer.waitForExit(120), 0) << viewer.errorOutput();
    EXPECT_EQ(viewer.errorOutput(), "tolvane-sim: 150 frames\n");

    // Each stylus moved along its own device's axis only, from the workspace centre.
    const std::vector<std::string> rec = readLines(dir.path() + "/rec.txt");
    std::vector<double> last[2];
    for (size_t i = 1; i < rec.size(); ++i) {
        const std::vector<double> v = numbers(rec[i]);
        ASSERT_EQ(v.size(), 15u) << rec[i];
        last[v[0] == 1 ? 0 : 1] = v;
    }
    ASSERT_FALSE(last[0].empty());
    ASSERT_FALSE(last[1].empty());
    EXPECT_GT(last[0][1], 1.0);
    EXPECT_EQ(last[0][2], 0.0);
    EXPECT_EQ(last[0][3], 0.0);
    EXPECT_EQ(last[1][1], 0.0);
    EXPECT_GT(last[1][2], 1.0);
    EXPECT_EQ(last[1][3], 0.0);

    // Both arms tracked their styluses: each arm's angles moved, and they moved apart.
    const std::vector<std::string> angles = readLines(dir.path() + "/angles.txt");
    ASSERT_GE(angles.size(), 150u);
    const std::vector<double> first = numbers(angles[1]), end = numbers(angles.back());
    ASSERT_EQ(first.size(), 15u);
    ASSERT_EQ(end.size(), 15u);
    bool arm1Moved = false, arm2Moved = false, apart = false;
    for (size_t j = 1; j <= 7; ++j) {
        arm1Moved = arm1Moved || end[j] != first[j];
        arm2Moved = arm2Moved || end[j + 7] != first[j + 7];
        apart = apart || end[j] != end[j + 7];
    }
    EXPECT_TRUE(arm1Moved);
    EXPECT_TRUE(arm2Moved);
    EXPECT_TRUE(apart);
}

TEST(StylusSourcesE2E, LiveSourcesWithNothingToReadRunWithoutHaptics) {
    if (defaultSpacenavSocketPresent()) {
        GTEST_SKIP() << "this machine's spacenavd listens at /var/run/spnav.sock; these cases "
                        "need nothing there";
    }
    const std::string noDaemon =
        "tolvane-sim: no 3-D mouse daemon at /tmp/tolvane-no-such.sock (No such file or "
        "directory) or /var/run/spnav.sock (No such file or directory)";
    const std::string noPad = "tolvane-sim: no game controller or joystick connected";
    struct Case {
        const char* sources;
        std::string err;
    };
    const Case cases[] = {
        {"controllers", noPad + "; running without haptics\n"},
        {"spacemouse,controllers",
         noDaemon + "; running without haptics\n" + noPad + "; running without haptics\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sources);
        ViewerLaunch launch;
        launch.args = {"--styluses", c.sources};
        launch.env = {"SPNAV_SOCKET=/tmp/tolvane-no-such.sock"};
        ViewerProcess viewer(builtBinary("tolvane-sim"), launch);
        ASSERT_NE(viewer.waitForWindow("Tolvane"), 0UL);
        EXPECT_EQ(viewer.errorOutput(), c.err);
        viewer.key("Escape");
        EXPECT_EQ(viewer.waitForExit(), 0);
    }
}

TEST(StylusSourcesE2E, HelpGivesEveryOptionOnItsOwnLine) {
    const std::string help = runCommand(quoted(builtBinary("tolvane-sim")) + " --help");
    for (const char* option : {"--track", "--frames N", "--seconds S", "--styluses SOURCE[,SOURCE]",
                               "--record FILE", "--angles FILE", "--call-log FILE", "--help"}) {
        EXPECT_NE(help.find("\n  " + std::string(option) + " "), std::string::npos) << option;
    }
    EXPECT_NE(help.find("scripted (default), controllers, spacemouse, replay:FILE"),
              std::string::npos);
}

TEST(StylusSourcesE2E, ShippedViewerHoldsNoSimulationSdlOrSpacenavCode) {
    const auto symbols = [](const std::string& binary, const std::string& pattern) {
        return std::stoi(runCommand("nm -C " + quoted(builtBinary(binary)) + " | grep -cE '" +
                                    pattern + "' || true"));
    };
    const auto needs = [](const std::string& binary, const std::string& library) {
        return runCommand("readelf -d " + quoted(builtBinary(binary)) + " | grep -c 'NEEDED.*" +
                          library + "' || true");
    };
    const std::string simulation = "tolvane::devsim::|attachControllers|StylusScript";
    const std::string sdl = " [TtUu] SDL_";
    const std::string spnav = " [TtUu] spnav_";
    const std::string spacenav = "SpacenavLink";
    EXPECT_EQ(symbols("tolvane", simulation), 0);
    EXPECT_EQ(symbols("tolvane", sdl), 0);
    EXPECT_EQ(symbols("tolvane", spnav), 0);
    EXPECT_EQ(symbols("tolvane", spacenav), 0);
    EXPECT_EQ(needs("tolvane", "libSDL2"), "0");
    EXPECT_EQ(needs("tolvane", "libspnav"), "0");
    // The same checks find all of it in the demonstration viewer, so they can see what they look
    // for.
    EXPECT_GT(symbols("tolvane-sim", simulation), 0);
    EXPECT_GT(symbols("tolvane-sim", sdl), 0);
    EXPECT_GT(symbols("tolvane-sim", spacenav), 0);
    EXPECT_EQ(needs("tolvane-sim", "libSDL2"), "1");
}

} // namespace
