// SPDX-License-Identifier: Apache-2.0
// A session recorded while running and scrubbed in its replay: the arms at any reading the pose
// the live session had there, bit for bit; seeks through the index to the first, the last, an
// indexed and an unindexed reading and back; refusals; the replay clock's pause, speeds and end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/frame_loop.hpp"
#include "haptics/stylus_sim/session_recording.hpp"
#include "haptics/stylus_sim/stylus_session.hpp"
#include "tests/support/haptic_scene_test.hpp"
#include "tests/support/work_dir.hpp"

using namespace tolvane;
using namespace tolvane::devsim;

namespace {

double fakeNow = 0;

// Both arms' joint angles, as the frame left them.
struct Arms {
    float angles[14];
    bool operator==(const Arms& o) const {
        return std::memcmp(angles, o.angles, sizeof angles) == 0;
    }
};

Arms arms() {
    Arms a;
    for (int j = 0; j < 7; ++j) {
        a.angles[j] = scene.arm1Angles[j];
        a.angles[7 + j] = scene.arm2Angles[j];
    }
    return a;
}

std::string show(const Arms& a) {
    std::string s;
    for (float v : a.angles) {
        s += std::to_string(v) + " ";
    }
    return s;
}

class ReplayTimelineTest : public test::HapticSceneTest {
  protected:
    void SetUp() override {
        test::HapticSceneTest::SetUp();
        ASSERT_TRUE(dir_.ok());
        fakeNow = 10;
        setClock([] { return fakeNow; });
        reshape(800, 600);
    }
    void TearDown() override {
        std::string ignored;
        stopRecordingFile(ignored);
        resetSimulation();
        setClock(nullptr);
        test::HapticSceneTest::TearDown();
    }

    // Attaches `name` to `stylus` and, as the studio does, takes whether device 1 runs into the
    // scene.
    static AttachResult attach(int stylus, const std::string& name) {
        const AttachResult r = attachSource(stylus, name);
        if (r.attached) {
            scene.hapticsActive = r.hapticsActive;
        }
        return r;
    }

    // One drawn frame, 1/60 s after the last on the simulation's clock.
    static void frame() {
        fakeNow += 1.0 / 60;
        display();
    }

    // x of stylus `stylus`'s point.
    static double x(int stylus) { return stylusStatus(stylus).position[0]; }

    test::ScopedWorkDir dir_{"tolvane-timeline"};
};

TEST_F(ReplayTimelineTest, ArmsAtASeekedReadingAreTheLiveSessionsBitForBit) {
    scene.continuousTracking = 1;
    ASSERT_EQ(attach(1, "scripted").count, 2); // stylus 2 is free: the scripted paths take it
    std::string error;
    const std::string path = dir_.path() + "/session.txt";
    ASSERT_TRUE(startRecordingFile(path, {}, error)) << error;
    // Frame f tracks what the styluses read at frame f - 1, its reading f - 1.
    std::map<long, Arms> live;
    for (long f = 1; f <= 100; ++f) {
        frame();
        live[f - 1] = arms();
    }
    ASSERT_TRUE(stopRecordingFile(error)) << error;
    EXPECT_EQ(recordingFileStatus().lines, 200);
    detachSource(1);
    detachSource(2);
    EXPECT_EQ(stylusStatus(2).connection, StylusConnection::Detached);

    scene.arm1Angles = JointAngles{};
    scene.arm2Angles = JointAngles{};
    const AttachResult replay = attach(1, "replay:" + path);
    ASSERT_TRUE(replay.attached) << replay.message;
    EXPECT_EQ(replay.count, 2);
    const std::shared_ptr<ReplayTimeline> timeline = stylusReplay(1);
    ASSERT_NE(timeline, nullptr);
    EXPECT_EQ(timeline, stylusReplay(2));
    EXPECT_EQ(timeline->readings(), 100);
    timeline->pause();
    // Reading 100 was read at the last frame, so no live frame tracked it.
    for (long k : {50L, 1L, 99L, 37L, 50L}) {
        SCOPED_TRACE("reading " + std::to_string(k));
        ASSERT_TRUE(timeline->seek(k, error)) << error;
        frame();
        EXPECT_EQ(timeline->reading(), k);
        EXPECT_TRUE(arms() == live[k]) << show(arms()) << "\nlive " << show(live[k]);
    }
    // Played on from reading 50, frame by frame as the live session went.
    ASSERT_TRUE(timeline->seek(50, error)) << error;
    timeline->play();
    for (long k = 50; k < 60; ++k) {
        frame();
        EXPECT_TRUE(arms() == live[k]) << "reading " << k;
    }
}

// A recording whose readings say their number: stylus 1 at x = k, stylus 2 at x = -k, stylus 2
// with fewer readings; button 1 held on every third reading of stylus 1.
std::string numbered(long readings1, long readings2) {
    std::string text = "tolvane-stylus-recording 1\n";
    for (long k = 1; k <= readings1; ++k) {
        text += "1 " + std::to_string(k) + " 0 0 1 0 0 0 1 0 0 0 1 " + (k % 3 == 0 ? "1" : "0") +
                " 0\n";
        if (k <= readings2) {
            text += "2 -" + std::to_string(k) + " 0 0 1 0 0 0 1 0 0 0 1 0 0\n";
        }
    }
    return text;
}

TEST_F(ReplayTimelineTest, SeeksReachEveryReadingThroughTheIndexAndRefuseOthers) {
    ASSERT_TRUE(dir_.writeFile("numbered.txt", numbered(3000, 2000)));
    ASSERT_TRUE(attach(1, "replay:numbered.txt").attached);
    const std::shared_ptr<ReplayTimeline> t = stylusReplay(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->readings(), 3000);
    t->pause();
    std::string error;
    // First, indexed (1025 = entry 1, 2049 = entry 2), unindexed, backward, stylus 2's last
    // and past it, the last.
    for (long k : {1L, 1025L, 1500L, 2049L, 1024L, 2L, 2000L, 2001L, 2999L, 3000L, 1026L}) {
        SCOPED_TRACE("reading " + std::to_string(k));
        ASSERT_TRUE(t->seek(k, error)) << error;
        EXPECT_EQ(t->reading(), k);
        EXPECT_EQ(x(1), double(k)); // set at once, before any frame
        EXPECT_EQ(x(2), -double(std::min(k, 2000L)));
        EXPECT_EQ(stylusStatus(1).button1, k % 3 == 0);
        frame();
        EXPECT_EQ(x(1), double(k)); // paused: the frame keeps it
        StylusPose pose;
        ASSERT_TRUE(t->poseAt(2, k, pose, error)) << error;
        EXPECT_EQ(pose.position[0], -double(std::min(k, 2000L)));
    }
    const std::string holds = "numbered.txt: no reading ";
    for (long k : {0L, 3001L, -7L, 1000000L}) {
        SCOPED_TRACE("reading " + std::to_string(k));
        EXPECT_FALSE(t->seek(k, error));
        EXPECT_EQ(error, holds + std::to_string(k) + " (it holds readings 1 to 3000)");
        EXPECT_EQ(t->reading(), 1026);
        EXPECT_EQ(x(1), 1026.0);
    }
    StylusPose pose;
    EXPECT_FALSE(t->poseAt(1, 3001, pose, error));
}

TEST_F(ReplayTimelineTest, AReplayThatFailedRefusesEverySeekOnceAsked) {
    ASSERT_TRUE(dir_.writeFile("numbered.txt", numbered(3000, 2000)));
    ASSERT_TRUE(attach(1, "replay:numbered.txt").attached);
    const std::shared_ptr<ReplayTimeline> t = stylusReplay(1);
    ASSERT_NE(t, nullptr);
    t->pause();
    std::string error;
    ASSERT_TRUE(t->seek(1500, error)) << error;
    EXPECT_EQ(t->refusedSeek(), 0);
    ASSERT_EQ(truncate((dir_.path() + "/numbered.txt").c_str(), 0), 0);
    EXPECT_FALSE(t->seek(2999, error)); // the file ends before it now
    EXPECT_EQ(error, "numbered.txt: ends before reading 2999 of stylus 1");
    EXPECT_EQ(t->refusedSeek(), 2999);
    frame(); // the styluses find the file changed: they hold still from here
    const double held = x(1);
    for (long k : {10L, 1500L, 3000L}) {
        SCOPED_TRACE("reading " + std::to_string(k));
        EXPECT_FALSE(t->seek(k, error));
        EXPECT_EQ(error, "numbered.txt: stylus 1 holds still since the file changed under the "
                         "replay");
        EXPECT_EQ(t->refusedSeek(), k);
        EXPECT_EQ(t->reading(), 1500);
        EXPECT_EQ(x(1), held);
    }
}

TEST_F(ReplayTimelineTest, ClockPlaysAtItsSpeedPausesAndStopsAtTheEnd) {
    ASSERT_TRUE(dir_.writeFile("numbered.txt", numbered(200, 0)));
    ASSERT_TRUE(attach(1, "replay:numbered.txt").attached);
    const std::shared_ptr<ReplayTimeline> t = stylusReplay(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(stylusReplay(2), nullptr); // no stylus 2 in the recording
    // At speed 1 from the start: one reading a frame, as the list's replay plays; the start-up's
    // registration frame, a haptic frame too, took reading 1.
    EXPECT_EQ(x(1), 1.0);
    for (int f = 1; f <= 3; ++f) {
        frame();
        EXPECT_EQ(x(1), double(f + 1));
    }
    struct Case {
        double speed;
        long from;
        std::vector<double> seen; // stylus 1's x after each frame
    };
    const Case cases[] = {
        {0.25, 10, {10, 10, 10, 11, 11, 11, 11, 12}},
        {0.5, 10, {10, 11, 11, 12}},
        {4, 10, {14, 18, 22}},
        {4, 195, {199, 200, 200}}, // stops at the last reading
        {1, 199, {200, 200}},
    };
    std::string error;
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + " from " + std::to_string(c.from));
        ASSERT_TRUE(t->setSpeed(c.speed));
        ASSERT_TRUE(t->seek(c.from, error)) << error;
        t->play();
        for (double expected : c.seen) {
            frame();
            EXPECT_EQ(x(1), expected);
        }
    }
    EXPECT_FALSE(t->playing()); // the end stopped it
    t->play();                  // from the start again
    EXPECT_EQ(t->reading(), 1);
    frame();
    EXPECT_EQ(x(1), 2.0);
    t->pause();
    frame();
    frame();
    EXPECT_EQ(x(1), 2.0);
    for (double bad : {0.2, 4.5, 0.0, -1.0, std::nan("")}) {
        EXPECT_FALSE(t->setSpeed(bad)) << bad;
    }
    EXPECT_EQ(t->speed(), 1.0);
    EXPECT_EQ(t->secondsAt(61), 1.0);
    EXPECT_TRUE(t->setFramesPerSecond(30));
    EXPECT_EQ(t->secondsAt(61), 2.0);
    EXPECT_FALSE(t->setFramesPerSecond(0));
}

// In real time, as the studio replays, the clock follows the simulation's seconds however the
// frames fall: 2 s at 1x is 120 readings at 32 frames a second, at 256, and with frames of any
// length; the speeds scale it, a pause is not counted, and the end stops it once.
TEST_F(ReplayTimelineTest, InRealTimeTheClockFollowsTheSecondsWhateverTheFrames) {
    ASSERT_TRUE(dir_.writeFile("numbered.txt", numbered(1000, 0)));
    ASSERT_TRUE(attach(1, "replay:numbered.txt").attached);
    const std::shared_ptr<ReplayTimeline> t = stylusReplay(1);
    ASSERT_NE(t, nullptr);
    t->setPace(ReplayPace::RealTime);
    // Frame lengths are binary fractions of a second, so that the clock's sums are exact.
    const std::vector<double> even32(64, 1.0 / 32), even256(512, 1.0 / 256);
    const std::vector<double> uneven = {1.0 / 256, 0.5,       1.0 / 64,  1.0 / 64, 0.25,
                                        1.0 / 128, 1.0 / 128, 0.125,     0.0625,   0.5,
                                        0.0625,    0.25,      51.0 / 256};
    const struct {
        const char* what;
        double speed;
        const std::vector<double>& frames; // seconds from one frame to the next
        long moved;                        // readings after the last frame
    } cases[] = {{"32 frames a second", 1, even32, 120},
                 {"256 frames a second", 1, even256, 120},
                 {"uneven frames", 1, uneven, 120},
                 {"4x", 4, even32, 480},
                 {"1/4x", 0.25, even32, 30}};
    std::string error;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(t->setSpeed(c.speed));
        ASSERT_TRUE(t->seek(100, error)) << error;
        fakeNow += 3; // time before the play is not counted
        t->play();
        double elapsed = 0;
        for (double seconds : c.frames) {
            fakeNow += seconds;
            elapsed += seconds;
            display();
            ASSERT_EQ(x(1), std::floor(100 + c.speed * 60 * elapsed)) << elapsed;
        }
        EXPECT_EQ(x(1), double(100 + c.moved));
    }

    ASSERT_TRUE(t->setSpeed(1));
    ASSERT_TRUE(t->seek(100, error)) << error;
    t->play();
    fakeNow += 0.5;
    display();
    t->pause();
    fakeNow += 5;
    display();
    EXPECT_EQ(x(1), 130.0);
    t->play();
    fakeNow += 0.5;
    display();
    EXPECT_EQ(x(1), 160.0) << "the pause was counted";

    const long ends = t->ends();
    fakeNow += 100; // a long frame: it plays to its end and stops there
    display();
    EXPECT_EQ(x(1), 1000.0);
    EXPECT_FALSE(t->playing());
    fakeNow += 1;
    display();
    EXPECT_EQ(t->ends(), ends + 1);
}

} // namespace
