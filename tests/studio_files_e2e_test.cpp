// SPDX-License-Identifier: Apache-2.0
// Every file the studio writes, against hostile targets, end to end: the real executable on the
// X display driven by real key and mouse events (xdotool). Save pose, Record, F12 and the
// picture sequence each refuse the files of the run (the replayed recording, --record,
// --angles, --call-log, the file being recorded, the pose file) and links to them, and what is
// not a plain file (a FIFO, /dev/full, a folder), or fail on a full tmpfs and under a file-size
// limit with the failing call's reason: the file there before is left byte for byte, and
// nothing is reported saved. A failing Record says so at once and ends the run with status 1.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/full_tmpfs.hpp"
#include "tests/support/viewer_process.hpp"
#include "tests/support/wait_until.hpp"

using namespace tolvane::test;

namespace {

const char* const kTitle = "Tolvane Studio";

// The insight panel in the studio's 1680 x 800 window (as tests/insight_e2e_test.cpp has it).
constexpr int kTabsY = 60, kStylusTabX = 1422, kReplayTabX = 1484;
constexpr int kSourceX = 1371, kAttachX = 1490, kDetachX = 1548;
constexpr int kStylus1RowY = 167, kStylus2RowY = 280;
constexpr int kReplayItemX = 1329, kReplayItemY = 243;
constexpr int kRecordX = 1312, kRecordY = 376;
constexpr int kSequenceX = 1297, kSequenceY = 166;
constexpr int kViewX = 700, kViewY = 300;

const std::string kOldPose = "tolvane-studio pose 1\narm1 angles 1 2 3 4 5 6 7\n"
                             "arm1 target 42 0 50\narm2 angles 0 0 0 0 0 0 0\n"
                             "arm2 target 42 0 50\nhand 0 0 0\n";

// A recording of `readings` readings of both styluses, moving slowly along x.
std::string recording(int readings) {
    std::string text = "tolvane-stylus-recording 1\n";
    for (int k = 0; k < readings; ++k) {
        const std::string x = std::to_string(k % 100);
        text += "1 " + x + " 0 0 1 0 0 0 1 0 0 0 1 0 0\n2 0 " + x + " 0 1 0 0 0 1 0 0 0 1 0 0\n";
    }
    return text;
}

class StudioFilesE2E : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

    std::string at(const std::string& name) const { return dir_.path() + "/" + name; }
    // Removes whatever `name` is (file, link, FIFO or empty folder).
    void clear(const std::string& name) const {
        if (unlink(at(name).c_str()) != 0) {
            rmdir(at(name).c_str());
        }
    }
    void linkTo(const std::string& name, const std::string& target) const {
        clear(name);
        ASSERT_EQ(symlink(target.c_str(), at(name).c_str()), 0) << name;
    }
    void fifo(const std::string& name) const {
        clear(name);
        ASSERT_EQ(mkfifo(at(name).c_str(), 0600), 0) << name;
    }
    void folder(const std::string& name) const {
        clear(name);
        ASSERT_EQ(mkdir(at(name).c_str(), 0755), 0) << name;
    }

    // Starts the studio in the test's folder; `prefix` runs it under another program.
    void start(const std::vector<std::string>& args, Console console = Console::Log,
               const std::vector<std::string>& prefix = {}) {
        ViewerLaunch launch;
        launch.workDir = dir_.path();
        launch.out = launch.err = console;
        std::string binary = TOLVANE_STUDIO;
        if (!prefix.empty()) {
            binary = prefix[0];
            launch.args.assign(prefix.begin() + 1, prefix.end());
            launch.args.push_back(TOLVANE_STUDIO);
        }
        launch.args.insert(launch.args.end(), args.begin(), args.end());
        piped_ = console == Console::Pipe;
        studio_ = std::make_unique<ViewerProcess>(binary, launch);
        ASSERT_NE(studio_->waitForWindow(kTitle), 0UL);
        ASSERT_TRUE(drawn());
    }
    ViewerProcess& studio() { return *studio_; }

    // Waits until the events sent so far are handled and a frame drawn after them.
    bool drawn() {
        if (!piped_) {
            return studio().waitUntilDrawn();
        }
        const auto answers = [&] {
            return count(studio().console(), "Angles: ") +
                   count(studio().console(), kProbeWithheld);
        };
        for (int probe = 0; probe < 2; ++probe) {
            const size_t printed = answers();
            studio().key("numbersign");
            if (!waitFor([&] {
                    studio().readConsole("\x01", 0.05); // takes what has come
                    return answers() > printed;
                })) {
                return false;
            }
        }
        return true;
    }
    // Waits for `text` on the console, the log or the pipe.
    bool said(const std::string& text, int times = 1) {
        if (!piped_) {
            return studio().waitForOutput(text, 60, times);
        }
        return waitFor([&] {
            studio().readConsole("\x01", 0.05);
            return count(studio().console(), text) >= size_t(times);
        });
    }
    std::string everything() { return piped_ ? studio().console() : studio().output(); }
    // A click at (x, y) once a frame has shown the pointer there.
    void click(int x, int y) {
        studio().moveTo(x, y);
        ASSERT_TRUE(drawn());
        runCommand("xdotool click 1");
    }
    void key(const std::string& keys) {
        studio().moveTo(kViewX, kViewY);
        studio().key(keys);
    }

    TempDir dir_;
    std::unique_ptr<ViewerProcess> studio_;
    bool piped_ = false;
};

// With a replay, --record, --angles and --call-log: Save pose, F12 and the sequence never write
// over any of them, through a link or otherwise, nor into what is not a plain file; Load pose
// refuses a FIFO and a folder at once with what they are; a sequence starts after the last
// picture there and its pictures have even sides.
TEST_F(StudioFilesE2E, SavesNeverWriteOverTheFilesOfTheRunOrIntoSpecialFiles) {
    ASSERT_TRUE(dir_.write("replayed.txt", recording(20000)));
    const std::string replayed = fileText(at("replayed.txt"));
    FullTmpfs disk(at("disk"), {{"pose.txt", kOldPose}});
    start({"--styluses", "replay:replayed.txt", "--record", "rec-out.txt", "--angles", "angles.txt",
           "--call-log", "calls.txt"});
    struct Case {
        const char* what;
        std::function<void()> make; // makes tolvane-pose.txt the hostile target
        std::string said;
    };
    const std::string pose = "Pose not saved: tolvane-pose.txt";
    const Case cases[] = {
        {"a link to the replay", [&] { linkTo("tolvane-pose.txt", "replayed.txt"); },
         pose + " names the replayed file (replayed.txt)"},
        {"a link to --record", [&] { linkTo("tolvane-pose.txt", "rec-out.txt"); },
         pose + " names the --record file (rec-out.txt)"},
        {"a link to --angles", [&] { linkTo("tolvane-pose.txt", at("angles.txt")); },
         pose + " names the --angles file (angles.txt)"},
        {"a link to --call-log", [&] { linkTo("tolvane-pose.txt", "./calls.txt"); },
         pose + " names the --call-log file (calls.txt)"},
        {"a FIFO", [&] { fifo("tolvane-pose.txt"); }, pose + ": not a regular file (a FIFO)"},
        {"a folder", [&] { folder("tolvane-pose.txt"); },
         pose + ": not a regular file (a directory)"},
        {"/dev/full", [&] { linkTo("tolvane-pose.txt", "/dev/full"); },
         pose + ": not a regular file (a character device)"},
        {"a full disk", [&] { linkTo("tolvane-pose.txt", "disk/pose.txt"); },
         pose + ": No space left on device"},
    };
    int refusals = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "a full disk" && !disk.mounted()) {
            FullTmpfs::sayUntried();
            continue;
        }
        c.make();
        key("ctrl+s");
        ++refusals;
        ASSERT_TRUE(said("Pose not saved: ", refusals)) << everything();
        EXPECT_EQ(count(everything(), c.said + "\n"), 1u) << everything();
    }
    // Loading what is not a plain file: said at once, and the window answers.
    for (const std::string kind : {"FIFO", "directory"}) {
        kind == "FIFO" ? fifo("tolvane-pose.txt") : folder("tolvane-pose.txt");
        key("ctrl+o");
        ASSERT_TRUE(said("Pose not loaded: tolvane-pose.txt: not a regular file (a " + kind + ")"));
    }
    ASSERT_TRUE(drawn());
    if (disk.mounted()) {
        EXPECT_EQ(fileText(at("disk/pose.txt")), kOldPose);
    }

    // F12: a picture name that is taken (a link to a file of the run, a FIFO, a link that leads
    // nowhere) is passed over; the view goes into the first free one.
    linkTo("tolvane-view-001.png", "replayed.txt");
    linkTo("tolvane-view-002.png", "rec-out.txt");
    linkTo("tolvane-view-003.png", "angles.txt");
    linkTo("tolvane-view-004.png", "calls.txt");
    fifo("tolvane-view-005.png");
    linkTo("tolvane-view-006.png", "made-through-a-link.png");
    // A view of odd sides: F12 keeps them, the sequence makes them even.
    runCommand("xdotool windowsize " + std::to_string(studio().window()) + " 1681 801");
    ASSERT_TRUE(drawn());
    key("F12");
    ASSERT_TRUE(said("View saved to tolvane-view-007.png (881 x 611 pixels)")) << everything();
    EXPECT_NE(access(at("made-through-a-link.png").c_str(), F_OK), 0);

    // The sequence: a take after the last picture there, never over an earlier one, a link
    // among them left alone too.
    ASSERT_TRUE(dir_.write("tolvane-frame-000001.png", "take 1\n"));
    ASSERT_TRUE(dir_.write("tolvane-frame-000002.png", "take 1\n"));
    linkTo("tolvane-frame-000003.png", "calls.txt");
    click(kReplayTabX + 1, kTabsY);
    click(kSequenceX + 1, kSequenceY);
    const std::string third = at("tolvane-frame-000006.png");
    ASSERT_TRUE(waitFor([&] { return access(third.c_str(), F_OK) == 0; })) << everything();
    click(kSequenceX + 1, kSequenceY);
    ASSERT_TRUE(said("Sequence stopped: ")) << everything();
    EXPECT_NE(everything().find(" pictures, tolvane-frame-000004.png on\n"), std::string::npos)
        << everything();
    EXPECT_EQ(fileText(at("tolvane-frame-000001.png")), "take 1\n");
    EXPECT_EQ(fileText(at("tolvane-frame-000002.png")), "take 1\n");
    int width = 0, height = 0, channels = 0;
    ASSERT_EQ(stbi_info(third.c_str(), &width, &height, &channels), 1);
    EXPECT_EQ(width, 880);
    EXPECT_EQ(height, 610);

    key("ctrl+q");
    EXPECT_EQ(studio().waitForExit(), 0);
    const std::string out = everything();
    EXPECT_EQ(count(out, "Pose saved"), 0u) << out;
    EXPECT_EQ(fileText(at("replayed.txt")), replayed);
    EXPECT_EQ(readLines(at("rec-out.txt")).at(0), "tolvane-stylus-recording 1");
    EXPECT_EQ(readLines(at("angles.txt")).at(0).rfind("1 ", 0), 0u);
    EXPECT_EQ(readLines(at("calls.txt")).empty(), false);
    EXPECT_EQ(fileText(at("calls.txt")).find("tolvane-studio pose"), std::string::npos);
    EXPECT_EQ(fileText(at("calls.txt")).find("PNG"), std::string::npos);
}

// Record refuses no stylus, the files of the run and what is not a plain file; while it runs,
// Save pose and a replay refuse its file; on a full disk it stops at once, says so, leaves the
// file as it was and the run ends with status 1.
TEST_F(StudioFilesE2E, RecordRefusesItsHostileTargetsAndAFullDiskEndsItAtOnce) {
    ASSERT_TRUE(dir_.write("tolvane-pose.txt", kOldPose));
    ASSERT_TRUE(dir_.write("replayed.txt", recording(200)));
    FullTmpfs disk(at("disk"), {{"rec.txt", "an earlier take\n"}});
    start({"--styluses", "scripted", "--angles", "angles.txt"});
    click(kStylusTabX, kTabsY);
    click(kDetachX, kStylus2RowY);
    click(kDetachX, kStylus1RowY);
    ASSERT_TRUE(said("Stylus 1 detached"));
    click(kRecordX, kRecordY);
    ASSERT_TRUE(said("Recording not started: no stylus is attached\n")) << everything();
    click(kAttachX, kStylus1RowY);
    ASSERT_TRUE(said("Styluses 1 and 2: scripted attached"));

    const std::string refused = "Recording not started: tolvane-recording.txt";
    struct Case {
        const char* what;
        std::function<void()> make; // makes tolvane-recording.txt the hostile target
        std::string said;
    } cases[] = {
        {"a link to --angles", [&] { linkTo("tolvane-recording.txt", "angles.txt"); },
         refused + " names the --angles file (angles.txt)"},
        {"a link to the pose file", [&] { linkTo("tolvane-recording.txt", "tolvane-pose.txt"); },
         refused + " names the pose file (tolvane-pose.txt)"},
        {"a FIFO", [&] { fifo("tolvane-recording.txt"); },
         refused + ": not a regular file (a FIFO)"},
        {"/dev/full", [&] { linkTo("tolvane-recording.txt", "/dev/full"); },
         refused + ": not a regular file (a character device)"},
    };
    int refusals = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        click(kRecordX, kRecordY);
        ++refusals;
        ASSERT_TRUE(said("Recording not started: ", refusals)) << everything();
        EXPECT_EQ(count(everything(), c.said + "\n"), 1u) << everything();
    }
    EXPECT_EQ(fileText(at("tolvane-pose.txt")), kOldPose);

    // Recording: its file is refused to Save pose and to a replay.
    clear("tolvane-recording.txt");
    click(kRecordX, kRecordY);
    ASSERT_TRUE(said("Recording into tolvane-recording.txt from frame ")) << everything();
    linkTo("tolvane-pose.txt", "tolvane-recording.txt");
    key("ctrl+s");
    ASSERT_TRUE(said("Pose not saved: tolvane-pose.txt names the file being recorded "
                     "(tolvane-recording.txt)\n"))
        << everything();
    clear("tolvane-pose.txt");
    ASSERT_TRUE(dir_.write("tolvane-pose.txt", kOldPose));
    click(kSourceX, kStylus1RowY);
    click(kReplayItemX, kReplayItemY);
    click(kAttachX, kStylus1RowY);
    ASSERT_TRUE(said("Stylus 1: replay:tolvane-recording.txt not attached: tolvane-recording.txt "
                     "names the file being recorded (tolvane-recording.txt)\n"))
        << everything();
    click(kRecordX, kRecordY); // Stop recording
    ASSERT_TRUE(said("Recording stopped: tolvane-recording.txt, ")) << everything();
    EXPECT_EQ(readLines(at("tolvane-recording.txt")).at(0), "tolvane-stylus-recording 1");

    if (!disk.mounted()) {
        FullTmpfs::sayUntried();
        return;
    }
    linkTo("tolvane-recording.txt", "disk/rec.txt");
    click(kRecordX, kRecordY);
    ASSERT_TRUE(
        said("Recording failed: tolvane-recording.txt: writing failed: No space left on device\n"))
        << everything();
    EXPECT_EQ(count(everything(), "Recording into tolvane-recording.txt"), 1u);
    EXPECT_EQ(fileText(at("disk/rec.txt")), "an earlier take\n");
    // Quitting while a recording runs puts its file in place, whole.
    linkTo("tolvane-recording.txt", "last.txt");
    click(kRecordX, kRecordY);
    ASSERT_TRUE(said("Recording into tolvane-recording.txt from frame ", 2)) << everything();
    key("ctrl+q");
    EXPECT_EQ(studio().waitForExit(), 1);
    EXPECT_TRUE(said("Recording stopped: tolvane-recording.txt, ", 2)) << everything();
    const std::vector<std::string> last = readLines(at("last.txt"));
    ASSERT_GE(last.size(), 3u);
    EXPECT_EQ(last.front(), "tolvane-stylus-recording 1");
    EXPECT_EQ(std::count(last.back().begin(), last.back().end(), ' '), 14) << last.back();
}

// Under a file-size limit (prlimit, SIGXFSZ ignored by the studio): Save pose, F12, Record and
// the sequence each fail with "File too large", the old pose file is left as it was, and the
// run ends with status 1 for the failed recording.
TEST_F(StudioFilesE2E, UnderAFileSizeLimitEachSaveFailsWithItsReason) {
    ASSERT_TRUE(dir_.write("tolvane-pose.txt", kOldPose));
    ASSERT_TRUE(dir_.write("replayed.txt", recording(20000)));
    // The console goes to a pipe, which no size limit touches; no --angles file.
    start({"--styluses", "replay:replayed.txt"}, Console::Pipe,
          {"/usr/bin/prlimit", "--fsize=100"});
    key("ctrl+s");
    ASSERT_TRUE(said("Pose not saved: tolvane-pose.txt: File too large\n")) << everything();
    key("F12");
    ASSERT_TRUE(said("View not saved: tolvane-view-001.png cannot be written: File too large\n"))
        << everything();
    click(kReplayTabX, kTabsY);
    click(kSequenceX, kSequenceY);
    ASSERT_TRUE(said("Sequence stopped: tolvane-frame-000001.png cannot be written: File too "
                     "large\n"))
        << everything();
    click(kStylusTabX, kTabsY);
    click(kRecordX, kRecordY);
    ASSERT_TRUE(said("Recording failed: tolvane-recording.txt: writing failed: File too large\n"))
        << everything();
    key("ctrl+q");
    EXPECT_EQ(studio().waitForExit(), 1);
    EXPECT_EQ(fileText(at("tolvane-pose.txt")), kOldPose);
    const std::string out = everything();
    for (const char* never : {"Pose saved", "View saved", "Recording stopped"}) {
        EXPECT_EQ(count(out, never), 0u) << never << "\n" << out;
    }
    EXPECT_NE(access(at("tolvane-view-001.png").c_str(), F_OK), 0);
    EXPECT_NE(access(at("tolvane-recording.txt").c_str(), F_OK), 0);
}

} // namespace
