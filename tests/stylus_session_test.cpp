// SPDX-License-Identifier: Apache-2.0
// Stylus sources attached and detached while running: each kind on either stylus, the devices
// started as they come and pulled out on a detach, what each stylus shows, the refusals; and the
// run-time recording's file rules, its write failure and its readings kept in step across a
// detach. The 3-D mouse is served by a scripted spacenavd, the controller is SDL's virtual one.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "app/frame_loop.hpp"
#include "haptics/haptic_frame.hpp"
#include "haptics/stylus_sim/session_recording.hpp"
#include "haptics/stylus_sim/stylus_session.hpp"
#include "tests/support/spacenav_daemon.hpp"
#include "tests/support/stylus_source_scene_test.hpp"
#include "tests/support/text_file.hpp"

using namespace tolvane;
using namespace tolvane::devsim;

namespace {

// Attaches and detaches named stylus sources through the session's free functions, runs haptic
// frames between the calls, and checks the reported status against the global scene and session
// state behind it. The later tests also record such runs to a file and replay it, so that what was
// written is judged by what reads back. Scene, session, clock and logged calls are shared by the
// whole process, so the tests that loop over several haptic runs reset them for each case. Order
// matters throughout: device 2 starts only once stylus 1 runs, and a recording must be stopped
// before its file can be replayed.
class StylusSessionTest : public test::StylusSourceSceneTest {
  protected:
    StylusSessionTest() : StylusSourceSceneTest("tolvane-session") {}
    void SetUp() override {
        test::StylusSourceSceneTest::SetUp();
        recordCalls(true);
    }
    // Tests that leave early through an ASSERT may still have a recording running, and a second
    // start is refused while one runs. The stop therefore comes first and its result is ignored,
    // since many tests have none to stop.
    void TearDown() override {
        std::string ignored;
        stopRecordingFile(ignored);
        test::StylusSourceSceneTest::TearDown();
    }

    // The clock moves on before each frame, so a source sees 0.1 more time at every call:
    // frames(3) covers 0.3. While a recording runs, each frame adds one reading per stylus.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            now() += 0.1;
            hapticFrame();
        }
    }

    // A replay file of `styluses` styluses, 20 readings each, stylus 1 along +x with button 1
    // held, stylus 2 along +y.
    std::string recording(int styluses) {
        std::string text = "tolvane-stylus-recording 1\n";
        for (int k = 1; k <= 20; ++k) {
            // A reading is 15 numbers: the stylus, three of position, nine of orientation (here
            // the identity matrix) and two buttons. For k = 3 stylus 1 is at 3 0 0 with button 1
            // down, and stylus 2, if wanted, at 0 3 0 with both up.
            text += "1 " + std::to_string(k) + " 0 0 1 0 0 0 1 0 0 0 1 1 0\n";
            text += styluses == 2 ? "2 0 " + std::to_string(k) + " 0 1 0 0 0 1 0 0 0 1 0 0\n" : "";
        }
        // The name depends only on the stylus count, so building a table that calls recording(2)
        // twice rewrites rec2.txt with the same text.
        const std::string name = "rec" + std::to_string(styluses) + ".txt";
        // EXPECT rather than ASSERT, because an ASSERT can only return from a function that
        // returns void.
        EXPECT_TRUE(dir_.writeFile(name.c_str(), text));
        return "replay:" + name;
    }
};

TEST_F(StylusSessionTest, EachSourceAttachesStartsItsDeviceAndDetachesAsARemoval) {
    struct Case {
        const char* what;
        std::string source;
        int stylus;
        const char* before; // source attached on stylus 1 first ("": none)
        int taken;          // styluses the source takes
    };
    const Case cases[] = {
        {"scripted on 1 takes 2 as well", "scripted", 1, "", 2},
        {"scripted on 2 waits for stylus 1", "scripted", 2, "", 1},
        {"scripted on 2 beside stylus 1", "scripted", 2, "scripted", 1},
        {"a replay of two styluses on 1", recording(2), 1, "", 2},
        {"a replay of one stylus on 1", recording(1), 1, "", 1},
        {"a replay on 2 plays its stylus 1", recording(2), 2, "scripted", 1},
        {"one controller on 1", "controllers", 1, "", 1},
        {"the 3-D mouse on 2", "spacemouse", 2, "scripted", 1},
        {"the 3-D mouse on 1", "spacemouse", 1, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp ran once for the whole table, so each row clears what the row before left in the
        // haptics and the scene.
        test::resetHaptics();
        scene.hapticsActive = 0;
        recordCalls(true);
        // Declared outside the if so that the daemon outlives the attach and serves the row until
        // its end.
        std::unique_ptr<test::SpacenavDaemon> daemon;
        if (c.source == "spacemouse") {
            daemon = std::make_unique<test::SpacenavDaemon>(socket_);
        }
        if (c.source == "controllers") {
            plugInPad();
        }
        // The scripted source put on stylus 1 takes stylus 2 as well, hence the count of 2 for the
        // rows about stylus 2. Detaching 2 then frees it for the source under test and leaves
        // stylus 1 running.
        if (*c.before != '\0') {
            ASSERT_EQ(attachSource(1, c.before).count, 1 + (c.stylus == 2 ? 1 : 0));
            detachSource(2);
        }
        const AttachResult r = attachSource(c.stylus, c.source);
        ASSERT_TRUE(r.attached) << r.message;
        EXPECT_EQ(r.first, c.stylus);
        EXPECT_EQ(r.count, c.taken);
        // Only the row with a source on 2 and nothing before gives false: its source is attached
        // and connected, but the haptics stay inactive and the stylus reads Waiting.
        const bool stylus1Runs = c.stylus == 1 || *c.before != '\0';
        EXPECT_EQ(r.hapticsActive, stylus1Runs ? 1 : 0);
        for (int s = c.stylus; s < c.stylus + c.taken; ++s) {
            const StylusStatus status = stylusStatus(s);
            EXPECT_EQ(status.source, c.source) << "stylus " << s;
            EXPECT_TRUE(status.sourceConnected);
            EXPECT_EQ(status.connection,
                      stylus1Runs ? StylusConnection::Running : StylusConnection::Waiting);
        }
        // Device 2 runs once a source has driven stylus 2 with stylus 1 running.
        EXPECT_EQ(hapticSession.hapticContext2 != 0,
                  stylus1Runs && (c.stylus == 2 || c.taken == 2));
        if (!stylus1Runs) {
            continue;
        }
        if (daemon != nullptr) {
            // The motion is sent only once the session's client has connected, as there would be
            // nobody to receive it before.
            ASSERT_TRUE(daemon->waitForClients(1));
            ASSERT_TRUE(daemon->motion(0, 350, 0, 0, 0, 0));
        }
        frames(3);
        const StylusStatus moving = stylusStatus(c.stylus);
        // The weight of 2 keeps equal and opposite moves from cancelling: x = 1, y = -1 gives -1
        // where a plain sum would give 0.
        EXPECT_NE(moving.position[0] + 2 * moving.position[1], 0.0); // it moved off the centre
        const bool replay = c.source.compare(0, 7, "replay:") == 0;
        EXPECT_EQ(moving.button1, replay); // a replay's stylus 1 holds button 1
        detachSource(c.stylus);
        // No frame runs between the detach and this reading, so the Detached state and the
        // released button must come from detachSource itself.
        const StylusStatus held = stylusStatus(c.stylus);
        EXPECT_EQ(held.connection, StylusConnection::Detached);
        EXPECT_EQ(held.source, "");
        EXPECT_FALSE(held.button1); // released by the removal
        frames(3);
        EXPECT_EQ(stylusStatus(c.stylus).position[0], held.position[0]); // holds where it was
        EXPECT_EQ(stylusStatus(c.stylus).position[1], held.position[1]);
        // The application keeps its own button state, in the scene for stylus 1 and in the session
        // for stylus 2, and it has to follow the release too.
        EXPECT_EQ(c.stylus == 1 ? scene.device1Button1Down : hapticSession.device2Button1Down, 0);
        unplugPads();
    }
}

TEST_F(StylusSessionTest, StylusTwoWaitsForStylusOneThenBothStart) {
    ASSERT_TRUE(attachSource(2, "scripted").attached);
    // An index of -1 means the call was never logged: device 2 is not even tried while stylus 1
    // has no source.
    EXPECT_EQ(test::findCall("hdInitDevice(PHANToM2)"), -1);
    ASSERT_TRUE(attachSource(1, "scripted").attached);
    EXPECT_EQ(stylusStatus(1).connection, StylusConnection::Running);
    EXPECT_EQ(stylusStatus(2).connection, StylusConnection::Running);
    EXPECT_NE(hapticSession.hapticContext2, 0u);
    // Attaching to stylus 1 started the waiting device 2 as well, and exactly once.
    EXPECT_EQ(test::countCalls("hdInitDevice(PHANToM2)"), 1);
}

TEST_F(StylusSessionTest, ADeviceThatFailsToStartSaysSoAndStylusTwoWaits) {
    failDeviceStart(kDevice1Name, 0x0301);
    const AttachResult r = attachSource(1, "scripted");
    // Attaching and starting are reported apart: the source stays attached though its device
    // failed, and hapticsActive tells the difference. Stylus 2, taken by the same scripted source,
    // waits because stylus 1 does not run.
    ASSERT_TRUE(r.attached);
    EXPECT_EQ(r.hapticsActive, 0);
    EXPECT_EQ(stylusStatus(1).connection, StylusConnection::Failed);
    EXPECT_EQ(stylusStatus(2).connection, StylusConnection::Waiting);
    EXPECT_EQ(hapticSession.hapticContext1, 0u);
}

TEST_F(StylusSessionTest, RefusalsLeaveTheStylusesAsTheyWere) {
    plugInPad();
    // A controller takes stylus 1 alone, so each refusal below can be checked against one occupied
    // stylus and one empty one.
    ASSERT_TRUE(attachSource(1, "controllers").attached);
    struct Case {
        int stylus;
        std::string source;
        std::string message;
    };
    const Case cases[] = {
        {3, "scripted", "no stylus 3 (the styluses are 1 and 2)"},
        {2, "mouse",
         "unknown stylus source \"mouse\"; use scripted, controllers, spacemouse or replay:FILE"},
        {2, "replay:missing.txt", "missing.txt: cannot be read: No such file or directory"},
        {2, "controllers", "stylus source \"controllers\" drives stylus 1 already"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        const AttachResult r = attachSource(c.stylus, c.source);
        EXPECT_FALSE(r.attached);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(stylusStatus(1).source, "controllers");
        EXPECT_EQ(stylusStatus(2).connection, StylusConnection::Detached);
    }
    {
        // The daemon lives only in this block; after it nothing answers at the socket, which the
        // last attach relies on.
        test::SpacenavDaemon daemon(socket_);
        ASSERT_TRUE(attachSource(2, "spacemouse").attached);
        const AttachResult twice = attachSource(1, "spacemouse");
        EXPECT_FALSE(twice.attached);
        EXPECT_EQ(twice.message, "stylus source \"spacemouse\" drives stylus 2 already");
        EXPECT_EQ(stylusStatus(1).source, "controllers");
        detachSource(2);
    }
    // A live source that finds nothing leaves its stylus detached, with its line.
    const AttachResult r = attachSource(1, "spacemouse");
    // Unlike the refusals above, this one costs stylus 1 its controller: the old source is gone
    // and is not put back when the new one finds no daemon.
    EXPECT_FALSE(r.attached);
    EXPECT_EQ(r.message.rfind("no 3-D mouse daemon at " + socket_, 0), 0u) << r.message;
    EXPECT_EQ(stylusStatus(1).connection, StylusConnection::Detached);
}

TEST_F(StylusSessionTest, RecordingFileRefusesWhatRecordCannotTake) {
    // Keeps rec2.txt in use as a replay, so recording over it must be refused under either
    // spelling of its path.
    ASSERT_TRUE(attachSource(1, recording(2)).attached);
    ASSERT_TRUE(dir_.writeFile("old.txt", "something else\n"));
    ASSERT_EQ(mkfifo((dir_.path() + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir_.path() + "/folder").c_str(), 0700), 0);
    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {"", "no file named for the recording"},
        {"rec2.txt", "rec2.txt names the replayed file (rec2.txt)"},
        {"./rec2.txt", "./rec2.txt names the replayed file (rec2.txt)"},
        {"angles.txt", "angles.txt names a file in use (" + dir_.path() + "/angles.txt)"},
        {"fifo", "fifo: not a regular file (a FIFO)"},
        {"folder", "folder: not a regular file (a directory)"},
        {"none/rec.txt", "none/rec.txt: cannot be written: No such file or directory"},
    };
    std::string error;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(startRecordingFile(c.path, {dir_.path() + "/angles.txt"}, error));
        EXPECT_EQ(error, c.error);
        // A refusal must leave nothing running, or the next row would get the "runs already" error
        // in place of its own.
        EXPECT_FALSE(recordingFileStatus().running);
    }
    ASSERT_TRUE(startRecordingFile("old.txt", {}, error)) << error; // replaced at the stop
    EXPECT_FALSE(startRecordingFile("other.txt", {}, error));
    EXPECT_EQ(error, "a recording runs already, into old.txt");
    frames(2);
    ASSERT_TRUE(stopRecordingFile(error)) << error;
    CheckedRecording checked;
    ASSERT_TRUE(openRecording("old.txt", checked, error)) << error;
    // Two frames give two readings for each stylus, as the replay drives both.
    EXPECT_EQ(checked.counts.readings[0], 2);
    EXPECT_EQ(checked.counts.readings[1], 2);
}

TEST_F(StylusSessionTest, AWriteFailureLeavesTheFileAsItWasAndNothingBeside) {
    ASSERT_TRUE(attachSource(1, "scripted").attached);
    ASSERT_TRUE(dir_.writeFile("small.txt", "an earlier take\n"));
    struct sigaction ignore {
    }, previous{};
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, the "File
    // too large" expected below.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit limit{}, before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Only the soft limit is lowered, so the process may raise it again afterwards.
    limit = before;
    limit.rlim_cur = 1000; // the header and a few readings
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string error;
    // From here to the restoring calls results are only stored: an ASSERT that returned early
    // would leave the size limit on every later test.
    const bool started = startRecordingFile("small.txt", {}, error);
    frames(10);
    const RecordingFileStatus failing = recordingFileStatus();
    std::string stopped;
    const bool whole = stopRecordingFile(stopped);
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &previous, nullptr);
    ASSERT_TRUE(started) << error;
    EXPECT_TRUE(failing.running); // the failure is known before the stop
    EXPECT_EQ(failing.error, "small.txt: writing failed: File too large");
    EXPECT_FALSE(whole);
    EXPECT_EQ(stopped, failing.error);
    EXPECT_EQ(test::fileText(dir_.path() + "/small.txt"), "an earlier take\n");
    int beside = 0; // the recording's own file, made beside it, is gone
    DIR* folder = opendir(dir_.path().c_str());
    ASSERT_NE(folder, nullptr);
    while (const dirent* entry = readdir(folder)) {
        beside += std::string(entry->d_name).find("small") != std::string::npos ? 1 : 0;
    }
    closedir(folder);
    // The one match is small.txt itself.
    EXPECT_EQ(beside, 1);
}

TEST_F(StylusSessionTest, ADetachedStylusKeepsInStepInTheRecording) {
    ASSERT_EQ(attachSource(1, "scripted").count, 2);
    std::string error;
    ASSERT_TRUE(startRecordingFile("steps.txt", {}, error)) << error;
    frames(10);
    detachSource(2);
    frames(5); // stylus 2 held at its reading 10
    ASSERT_TRUE(attachSource(2, "scripted").attached);
    frames(10);
    ASSERT_TRUE(stopRecordingFile(error)) << error;
    detachSource(1);
    detachSource(2);
    ASSERT_TRUE(attachSource(1, "replay:steps.txt").attached);
    const std::shared_ptr<ReplayTimeline> t = stylusReplay(2);
    ASSERT_NE(t, nullptr);
    // 10 + 5 + 10 frames: readings 11 to 15 are stylus 2 held without a source, and 16 is the
    // first from the new one. Without the held readings its timeline would fall behind stylus 1's.
    EXPECT_EQ(t->readings(), 25);
    StylusPose held, gap, back;
    ASSERT_TRUE(t->poseAt(2, 10, held, error)) << error;
    ASSERT_TRUE(t->poseAt(2, 15, gap, error)) << error;
    ASSERT_TRUE(t->poseAt(2, 16, back, error)) << error;
    EXPECT_EQ(gap.position[0], held.position[0]);
    EXPECT_EQ(gap.position[1], held.position[1]);
    EXPECT_NE(back.position[0], held.position[0]); // the new source moves it on
}

TEST_F(StylusSessionTest, ADetachedStylusIsRecordedHeldSoTheFileReplays) {
    struct Case {
        const char* what;
        int detached;     // the stylus detached
        int framesBefore; // recorded before the detach; -1: detached before the recording
        int framesAfter;  // recorded after it, to the stop
    };
    const Case cases[] = {
        {"stylus 1 detached before Record", 1, -1, 8},
        {"stylus 1 detached while recording", 1, 4, 6},
        {"stylus 2 detached while recording", 2, 4, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::resetHaptics();
        scene.hapticsActive = 0;
        ASSERT_EQ(attachSource(1, "scripted").count, 2);
        frames(3); // the scripted paths move the styluses and press their buttons
        std::string error;
        if (c.framesBefore < 0) {
            detachSource(c.detached);
        }
        ASSERT_TRUE(startRecordingFile("held.txt", {}, error)) << error;
        // A framesBefore of -1 becomes 0 here, so that row records nothing before its held
        // readings.
        frames(std::max(c.framesBefore, 0));
        StylusPose where;
        if (c.framesBefore >= 0) {
            detachSource(c.detached);
        }
        // Read after the detach and before the next frame, so the copied pose is the one every
        // later reading must repeat.
        const Device& d = attachDevice(c.detached == 1 ? kDevice1Name : kDevice2Name);
        where = d.stylus;
        frames(c.framesAfter);
        ASSERT_TRUE(stopRecordingFile(error)) << error;
        const long total = std::max(c.framesBefore, 0) + c.framesAfter;
        // Two lines per reading, the detached stylus included: 16 for the first row (0 + 8
        // frames), 20 for the others (4 + 6).
        EXPECT_EQ(recordingFileStatus().lines, 2 * total);

        detachSource(1);
        detachSource(2);
        const AttachResult back = attachSource(1, "replay:held.txt");
        ASSERT_TRUE(back.attached) << back.message;
        // Both styluses come back only if the detached one was written too; a file with no reading
        // of stylus 1 is refused outright.
        EXPECT_EQ(back.count, 2);
        const std::shared_ptr<ReplayTimeline> t = stylusReplay(1);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->readings(), total);
        // Held where it was when detached, its buttons released, to the last reading.
        for (long k = std::max(c.framesBefore, 0) + 1; k <= total; ++k) {
            StylusPose held;
            ASSERT_TRUE(t->poseAt(c.detached, k, held, error)) << error;
            for (int i = 0; i < 3; ++i) {
                // Compared exactly, so a position must survive being written as text and read back
                // unchanged.
                EXPECT_EQ(held.position[i], where.position[i]) << "reading " << k;
            }
            EXPECT_FALSE(held.button1 || held.button2) << "reading " << k;
        }
        // Lets go of held.txt, which the next row records into: a file being replayed is refused
        // as a recording's target.
        detachSource(1);
        detachSource(2);
    }
}

} // namespace
