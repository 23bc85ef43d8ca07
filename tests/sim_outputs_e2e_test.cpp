// SPDX-License-Identifier: Apache-2.0
// The demonstration viewer's output files and run limits, end to end: outputs that fail to be
// written, outputs that clash with each other or with the replayed recording, a recording ended
// by a signal, the limits with no stylus attached, the angle lines of a frame limit, and the
// memory of a long replay.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/sim_run.hpp"
#include "tests/support/viewer_process.hpp"

using namespace tolvane::test;

namespace {

const std::string kHeader = "tolvane-stylus-recording 1\n";

// A recording of `readings` readings, the two styluses taking turns.
std::string recording(long readings) {
    std::string text = kHeader;
    for (long i = 0; i < readings; ++i) {
        text +=
            i % 2 == 0 ? "1 1 2 3 1 0 0 0 1 0 0 0 1 0 0\n" : "2 -4 5 -6 1 0 0 0 1 0 0 0 1 1 0\n";
    }
    return text;
}

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Whether `text` is whole lines, each of `fields` fields separated by spaces (0: any).
bool wholeLines(const std::string& text, int fields) {
    if (!text.empty() && text.back() != '\n') {
        return false;
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        int n = 0;
        for (std::string word; words >> word;) {
            ++n;
        }
        if (fields > 0 && n != fields) {
            return false;
        }
    }
    return true;
}

TEST(SimOutputsE2E, AnOutputThatCannotBeWrittenEndsTheRunWithStatusOne) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // On /dev/full every write fails; under a file-size limit of 4 KiB (8 blocks of 512 bytes)
    // the write that crosses it is cut short, and then the file takes no more.
    struct Case {
        const char* option;
        const char* file;
        const char* setUp;
        int fields; // of each line the file keeps; 0: any
        const char* reason;
    };
    const Case cases[] = {
        {"--record", "/dev/full", "", 0, "No space left on device"},
        {"--angles", "/dev/full", "", 0, "No space left on device"},
        {"--call-log", "/dev/full", "", 0, "No space left on device"},
        {"--record", "out.txt", "ulimit -f 8", 15, "File too large"},
        {"--angles", "out.txt", "ulimit -f 8", 15, "File too large"},
        {"--call-log", "out.txt", "ulimit -f 8", 0, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.file + " " + c.setUp);
        const SimRun r =
            runSim(dir.path(), std::string("--track --frames 100 ") + c.option + " " + c.file, "",
                   120, c.setUp);
        EXPECT_EQ(r.code, 1) << r.err;
        // The failure is reported once, and the viewer runs on to its limit. The call log is
        // written as the process ends, so its line comes last.
        const std::string failure =
            std::string("tolvane-sim: ") + c.file + ": writing failed: " + c.reason;
        const std::string end = "tolvane-sim: 100 frames";
        EXPECT_EQ(r.err, std::string(c.option) == "--call-log" ? end + "\n" + failure
                                                               : failure + "\n" + end);
        if (c.file[0] == '/') {
            continue;
        }
        const std::string kept = contentOf(dir.path() + "/" + c.file);
        EXPECT_GT(kept.size(), 1000u);
        EXPECT_LE(kept.size(), 4096u);
        // The first line of a recording is the format's: the readings after it count.
        const std::string rest =
            std::string(c.option) == "--record" ? kept.substr(kept.find('\n') + 1) : kept;
        EXPECT_TRUE(wholeLines(rest, c.fields)) << kept;
        if (std::string(c.option) == "--record") {
            const SimRun replayed =
                runSim(dir.path(), std::string("--styluses replay:") + c.file + " --frames 5");
            EXPECT_EQ(replayed.code, 0) << replayed.err;
        }
    }
}

TEST(SimOutputsE2E, ClashingOutputsAreRefusedWithTheFileUnchanged) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string& d = dir.path();
    const std::string rec = recording(4);
    ASSERT_TRUE(dir.write("x.txt", "keep me\n"));
    ASSERT_TRUE(dir.write("rec.txt", rec));
    ASSERT_EQ(symlink("x.txt", (d + "/link.txt").c_str()), 0);
    ASSERT_EQ(link((d + "/x.txt").c_str(), (d + "/hard.txt").c_str()), 0);
    ASSERT_EQ(mkdir((d + "/sub").c_str(), 0755), 0);
    ASSERT_TRUE(dir.write("other.txt", rec));
    // Links to files that do not exist: one beside it, one relative to a link in a folder.
    ASSERT_EQ(symlink("out.txt", (d + "/dangling").c_str()), 0);
    ASSERT_EQ(symlink("../up.txt", (d + "/sub/dangling").c_str()), 0);
    ASSERT_EQ(mkfifo((d + "/fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string args;
        std::string file; // must hold `content` afterwards, or not exist when that is empty
        std::string content;
        std::string message;
    };
    const Case cases[] = {
        {"record and angles", "--record x.txt --angles x.txt", "x.txt", "keep me\n",
         "tolvane-sim: --record and --angles name one file (x.txt, x.txt)"},
        {"angles and call log", "--angles x.txt --call-log ./x.txt", "x.txt", "keep me\n",
         "tolvane-sim: --angles and --call-log name one file (x.txt, ./x.txt)"},
        {"through a symbolic link", "--record link.txt --call-log x.txt", "x.txt", "keep me\n",
         "tolvane-sim: --record and --call-log name one file (link.txt, x.txt)"},
        {"through a hard link", "--record hard.txt --angles x.txt", "x.txt", "keep me\n",
         "tolvane-sim: --record and --angles name one file (hard.txt, x.txt)"},
        {"a file not there yet", "--record new.txt --angles sub/../new.txt", "new.txt", "",
         "tolvane-sim: --record and --angles name one file (new.txt, sub/../new.txt)"},
        {"recording the replayed file", "--styluses replay:rec.txt --record rec.txt", "rec.txt",
         rec, "tolvane-sim: --record names the replayed file (rec.txt)"},
        {"by another path", "--styluses replay:rec.txt --record sub/../rec.txt", "rec.txt", rec,
         "tolvane-sim: --record names the replayed file (sub/../rec.txt)"},
        {"angles on the replayed file", "--styluses replay:rec.txt --angles ./rec.txt", "rec.txt",
         rec, "tolvane-sim: --angles names the replayed file (./rec.txt)"},
        {"replayed second in a list", "--styluses scripted,replay:rec.txt --record rec.txt",
         "rec.txt", rec, "tolvane-sim: --record names the replayed file (rec.txt)"},
        {"the first of two replays", "--styluses replay:rec.txt,replay:other.txt --record rec.txt",
         "rec.txt", rec, "tolvane-sim: --record names the replayed file (rec.txt)"},
        {"the call log on the first of two",
         "--styluses replay:rec.txt,replay:other.txt --call-log ./rec.txt", "rec.txt", rec,
         "tolvane-sim: --call-log names the replayed file (./rec.txt)"},
        {"a link to a missing file", "--record out.txt --angles dangling", "out.txt", "",
         "tolvane-sim: --record and --angles name one file (out.txt, dangling)"},
        {"a link in a folder", "--angles sub/dangling --call-log up.txt", "up.txt", "",
         "tolvane-sim: --angles and --call-log name one file (sub/dangling, up.txt)"},
        {"a FIFO with no reader", "--record x.txt --angles fifo", "x.txt", "keep me\n",
         "tolvane-sim: fifo: cannot be written: a FIFO with no reader"},
        {"a later output that cannot be opened", "--record x.txt --call-log sub/missing/calls.txt",
         "x.txt", "keep me\n",
         "tolvane-sim: sub/missing/calls.txt: cannot be written: No such file or directory"},
        {"and a new earlier one", "--angles new.txt --call-log sub/missing/calls.txt", "new.txt",
         "", "tolvane-sim: sub/missing/calls.txt: cannot be written: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SimRun r = runSim(d, c.args, ":97", 10); // no X server: the window never opens
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, c.message);
        if (c.content.empty()) {
            EXPECT_NE(access((d + "/" + c.file).c_str(), F_OK), 0);
        } else {
            EXPECT_EQ(contentOf(d + "/" + c.file), c.content);
        }
    }
}

TEST(SimOutputsE2E, ALinkToAMissingFileMakesThatFileAsAShellWould) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string& d = dir.path();
    ASSERT_EQ(mkdir((d + "/sub").c_str(), 0755), 0);
    struct Case {
        const char* link;
        const char* target; // as the link holds it
        const char* made;   // the file the run makes, from the working directory
    };
    const Case cases[] = {
        {"beside", "a.txt", "a.txt"},
        {"sub/up", "../b.txt", "b.txt"},
        {"sub/chain", "../chained", "c.txt"}, // chained itself links to c.txt
    };
    ASSERT_EQ(symlink("c.txt", (d + "/chained").c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        ASSERT_EQ(symlink(c.target, (d + "/" + c.link).c_str()), 0);
        const SimRun r =
            runSim(d, std::string("--frames 0 --angles ") + c.link, ":97", 10); // no X server
        EXPECT_EQ(r.code, 0) << r.err;
        struct stat st {};
        ASSERT_EQ(lstat((d + "/" + c.made).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        ASSERT_EQ(lstat((d + "/" + c.link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
    }
    // A link into a folder that does not exist is refused, as the shell's `>` fails there.
    ASSERT_EQ(symlink("missing/x.txt", (d + "/nowhere").c_str()), 0);
    const SimRun r = runSim(d, "--frames 0 --angles nowhere", ":97", 10);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "tolvane-sim: nowhere: cannot be written: No such file or directory");
}

TEST(SimOutputsE2E, ARecordingEndedBySigtermReplays) {
    ViewerProcess viewer(builtBinary("tolvane-sim"), "", {"--track", "--record", "rec.txt"});
    ASSERT_NE(viewer.waitForWindow("Tolvane"), 0UL);
    ASSERT_TRUE(viewer.waitUntilDrawn());
    ASSERT_TRUE(viewer.signal(SIGTERM));
    viewer.waitForExit();
    const std::vector<std::string> lines = readLines(viewer.workDir() + "/rec.txt");
    ASSERT_GE(lines.size(), 3u); // the first line and both styluses' readings
    const SimRun replayed = runSim(viewer.workDir(), "--styluses replay:rec.txt --frames 5");
    EXPECT_EQ(replayed.code, 0) << replayed.err;
    EXPECT_EQ(replayed.err, "tolvane-sim: 5 frames");
}

TEST(SimOutputsE2E, LimitsEndARunWithNoStylusAttached) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    for (const char* limit : {"--seconds 2", "--frames 20"}) {
        SCOPED_TRACE(limit);
        const SimRun r = runSim(dir.path(), std::string("--styluses controllers ") + limit, "", 60);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(count(r.err, "no game controller or joystick connected"), 1u) << r.err;
    }
}

TEST(SimOutputsE2E, AFrameLimitWritesOneAngleLinePerDrawnFrame) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const SimRun r = runSim(dir.path(), "--track --frames 300 --angles a.txt");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "tolvane-sim: 300 frames");
    const std::vector<std::string> lines = readLines(dir.path() + "/a.txt");
    ASSERT_EQ(lines.size(), 300u);
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].substr(0, lines[i].find(' ')), std::to_string(i + 1));
    }
}

TEST(SimOutputsE2E, NoFramesToDrawEndsTheRunBeforeTheWindowOpens) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ASSERT_TRUE(dir.write("a.txt", "old angles\n"));
    const SimRun r = runSim(dir.path(), "--frames 0 --angles a.txt", ":97", 10); // no X server
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "tolvane-sim: 0 frames");
    EXPECT_EQ(contentOf(dir.path() + "/a.txt"), "");
}

// How far two runs' peaks may differ, KiB.
constexpr long kPeakSlackKiB = 4 * 1024;

// The environment of a viewer whose peak memory is compared. AddressSanitizer keeps freed memory
// out of use until 256 MiB of it wait (its quarantine), so in such a build a run's peak follows
// how much was freed, mostly by the GL driver as the window opens, and varies by tens of MiB
// from run to run; without the quarantine freed memory is used again, as in a normal build,
// and the peak is what the process holds. Other builds ignore the setting.
std::vector<std::string> peakComparableEnvironment() {
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":quarantine_size_mb=0"};
}

TEST(SimOutputsE2E, ALongReplayPeaksNoHigherThanAShortOne) {
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    // 500,000 readings: a reader that held them all would take some 80 MiB more.
    ASSERT_TRUE(dir.write("short.txt", recording(100)));
    ASSERT_TRUE(dir.write("long.txt", recording(500000)));
    long peaks[2] = {-1, -1};
    const char* const files[2] = {"replay:short.txt", "replay:long.txt"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[i]);
        ViewerLaunch launch;
        launch.workDir = dir.path();
        launch.args = {"--styluses", files[i]};
        launch.env = peakComparableEnvironment();
        ViewerProcess viewer(builtBinary("tolvane-sim"), launch);
        ASSERT_NE(viewer.waitForWindow("Tolvane"), 0UL);
        ASSERT_TRUE(viewer.waitUntilDrawn()); // playing by now
        viewer.key("Escape");
        EXPECT_EQ(viewer.waitForExit(), 0);
        peaks[i] = viewer.peakKiB(); // of the whole run: the check, the start and the play
    }
    ASSERT_GT(peaks[0], 0);
    EXPECT_LE(peaks[1], peaks[0] + kPeakSlackKiB) << "short " << peaks[0] << " KiB";
}

} // namespace
