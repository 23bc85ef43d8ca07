// SPDX-License-Identifier: Apache-2.0
// The 3-D mouse stylus source against Debian's real spacenavd, run isolated in private mount and
// network namespaces, serving a Magellan SpaceMouse played on a pseudo-terminal: the mapping,
// buttons, the device removed and back, the daemon killed and started again, a daemon without a
// device, and a daemon that answers the greeting late because it hangs on an X display. Skipped,
// with the reason, where the daemon is not installed or cannot be isolated.
#include <gtest/gtest.h>

#include <spnav.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/frame_loop.hpp"
#include "haptics/haptic_frame.hpp"
#include "haptics/stylus_sim/scripted_paths.hpp"
#include "haptics/stylus_sim/spacemouse_source.hpp"
#include "haptics/stylus_sim/stylus_sources.hpp"
#include "tests/support/frame_wait.hpp"
#include "tests/support/haptic_scene_test.hpp"
#include "tests/support/haptic_sim.hpp"
#include "tests/support/real_spacenavd.hpp"
#include "tests/support/spacemouse_scene_test.hpp"

using namespace tolvane;

namespace {

constexpr int kFull = 350;
constexpr double kPi = 3.14159265358979323846;

struct Pose {
    double p[3];
    double r[3][3]; // row, column
};

class SpacenavdRealTest : public test::SpacemouseSceneTest<test::RealSpacenavd> {
  protected:
    SpacenavdRealTest() : SpacemouseSceneTest("tolvane-spacenavd") {}

    void SetUp() override {
        SpacemouseSceneTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        daemon_ = std::make_unique<test::RealSpacenavd>(dir_.path());
        if (!daemon_->skipReason().empty()) {
            GTEST_SKIP() << daemon_->skipReason();
        }
        ASSERT_TRUE(pty_.ok());
        setenv("SPNAV_SOCKET", daemon_->socket().c_str(), 1);
        test::resetHaptics();
    }

    static void frames(int count, double dt = 0.125) {
        for (int i = 0; i < count; ++i) {
            now() += dt;
            hapticFrame();
        }
    }

    // Frames a millisecond apart until `done`; false after 20 s. The daemon works on its own
    // time, so its events are waited for this way.
    static bool framesUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            frames(1, 0.001);
            if (done()) {
                return true;
            }
            std::this_thread::yield();
        }
        return false;
    }

    static Pose pose() {
        Pose s;
        double t[16] = {};
        hlMakeCurrent(hapticSession.hapticContext1);
        hlGetDoublev(HL_DEVICE_POSITION, s.p);
        hlGetDoublev(HL_DEVICE_TRANSFORM, t);
        hlMakeCurrent(0);
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                s.r[row][col] = t[4 * col + row];
            }
        }
        return s;
    }

    static bool moved(const Pose& a, const Pose& b) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                if (a.p[i] != b.p[i] || a.r[i][j] != b.r[i][j]) {
                    return true;
                }
            }
        }
        return false;
    }

    // Sends `device` until the stylus starts moving (the daemon passes on only a change, so a
    // zero packet goes between two tries), then gives it half a second of frames;
    // the move and turn over that half second, then the cap let go and the stylus still.
    void halfSecondOf(const int device[6], double move[3], double turn[3]) {
        const Pose start = pose();
        int tries = 0;
        ASSERT_TRUE(framesUntil([&] {
            if (tries % 400 == 0) {
                pty_.motion(device[0], device[1], device[2], device[3], device[4], device[5]);
            } else if (tries % 400 == 200) {
                pty_.motion(0, 0, 0, 0, 0, 0);
            }
            ++tries;
            return moved(start, pose());
        }));
        const Pose a = pose();
        frames(4);
        const Pose b = pose();
        // The turn from a to b: b.r a.r^T, as angles about x, y and z (one at a time here).
        double rel[3][3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                rel[i][j] = 0;
                for (int k = 0; k < 3; ++k) {
                    rel[i][j] += b.r[i][k] * a.r[j][k];
                }
            }
        }
        for (int axis = 0; axis < 3; ++axis) {
            const int i = (axis + 1) % 3, j = (axis + 2) % 3;
            move[axis] = b.p[axis] - a.p[axis];
            turn[axis] = std::atan2(rel[j][i], rel[i][i]) * 180 / kPi;
        }
        pty_.motion(0, 0, 0, 0, 0, 0);
        Pose last = pose();
        ASSERT_TRUE(framesUntil([&] {
            const Pose now = pose();
            const bool still = !moved(last, now);
            last = now;
            return still;
        }));
    }

    // Sets the daemon's serial device through libspnav, as a configuration program does: the
    // SpaceMouse taken out ("") or plugged in.
    void setSerial(const std::string& device) {
        ASSERT_EQ(spnav_open(), 0);
        EXPECT_EQ(spnav_cfg_set_serial(device.c_str()), 0);
        spnav_close();
    }

    test::MagellanPty pty_;
};

TEST_F(SpacenavdRealTest, TheSpaceMouseMovesTurnsAndPressesThroughTheDaemonAndIsPulledOutAndBack) {
    ASSERT_TRUE(daemon_->start(pty_.path())) << daemon_->log();
    startWithSpacemouse();
    // Device axes x, y, z, a, b, c; the daemon turns the SpaceMouse's z and c round.
    struct Row {
        const char* name;
        int device[6];
        double move[3]; // mm in half a second
        double turn[3]; // degrees in half a second
    };
    const Row rows[] = {
        {"x", {kFull, 0, 0, 0, 0, 0}, {40, 0, 0}, {0, 0, 0}},
        {"y", {0, kFull, 0, 0, 0, 0}, {0, 40, 0}, {0, 0, 0}},
        {"z, the SpaceMouse's the other way", {0, 0, kFull, 0, 0, 0}, {0, 0, -40}, {0, 0, 0}},
        {"half way past the dead zone on x",
         {-(35 + 315 / 2), 0, 0, 0, 0, 0},
         {-20, 0, 0},
         {0, 0, 0}},
        {"a about x", {0, 0, 0, kFull, 0, 0}, {0, 0, 0}, {45, 0, 0}},
        {"b about y", {0, 0, 0, 0, kFull, 0}, {0, 0, 0}, {0, 45, 0}},
        {"c about z, the SpaceMouse's the other way",
         {0, 0, 0, 0, 0, kFull},
         {0, 0, 0},
         {0, 0, -45}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        double move[3] = {0, 0, 0}, turn[3] = {0, 0, 0};
        ASSERT_NO_FATAL_FAILURE(halfSecondOf(row.device, move, turn));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(move[i], row.move[i], 0.5) << "axis " << i;
            EXPECT_NEAR(turn[i], row.turn[i], 0.3) << "axis " << i;
        }
    }

    // Buttons: the SpaceMouse's first two drive stylus buttons 1 and 2, its third nothing.
    struct Press {
        unsigned held;
        int button1, button2;
    };
    for (const Press& press : {Press{2, 0, 1}, Press{1, 1, 0}, Press{4, 0, 0}, Press{3, 1, 1}}) {
        SCOPED_TRACE("buttons held " + std::to_string(press.held));
        ASSERT_TRUE(pty_.buttons(press.held));
        EXPECT_TRUE(framesUntil([&] {
            return scene.device1Button1Down == press.button1 &&
                   scene.device1Button2Down == press.button2;
        }));
    }

    // Pulled out while moving, with both buttons held: the stylus holds, the buttons come up.
    ASSERT_TRUE(pty_.motion(kFull, 0, 0, 0, 0, 0));
    setSerial("");
    ASSERT_TRUE(framesUntil(
        [&] { return scene.device1Button1Down == 0 && scene.device1Button2Down == 0; }));
    const Pose held = pose();
    frames(8);
    EXPECT_FALSE(moved(held, pose()));

    // Plugged in again, it carries on with what it sends from then on.
    const int queries = pty_.versionQueries();
    setSerial(pty_.path());
    ASSERT_TRUE(framesUntil([&] { return pty_.versionQueries() > queries; }));
    const int back[6] = {0, -kFull, 0, 0, 0, 0};
    double move[3] = {0, 0, 0}, turn[3] = {0, 0, 0};
    ASSERT_NO_FATAL_FAILURE(halfSecondOf(back, move, turn));
    EXPECT_NEAR(move[0], 0, 0.5);
    EXPECT_NEAR(move[1], -40, 0.5);
}

TEST_F(SpacenavdRealTest, ADaemonWithoutADeviceLeavesTheStylusToTheNextSourceForTheWholeRun) {
    ASSERT_TRUE(daemon_->start("")) << daemon_->log();
    const char* const names[2] = {kDevice1Name, kDevice2Name};
    const double scriptStart = now();
    const devsim::SourcesOutcome outcome =
        devsim::attachStylusSources("spacemouse,scripted", names);
    EXPECT_FALSE(outcome.refused);
    EXPECT_EQ(outcome.lines, std::vector<std::string>{"no 3-D mouse at " + daemon_->socket() +
                                                      " (spacenavd runs, no device)"});
    scene.hapticsActive = startHaptics();
    ASSERT_EQ(scene.hapticsActive, 1);

    // A SpaceMouse plugged in later, pushed hard along x: stylus 1 stays on its scripted path.
    setSerial(pty_.path());
    ASSERT_TRUE(framesUntil([&] { return pty_.versionQueries() > 0; }));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(pty_.motion(kFull, 0, 0, 0, 0, 0));
        frames(1);
    }
    StylusPose expected;
    devsim::scriptedStylus1(now() - scriptStart, expected);
    const Pose got = pose();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(got.p[i], expected.position[i], 1e-9) << "axis " << i;
    }
}

TEST_F(SpacenavdRealTest, AGreetingAnsweredLateKeepsTheStreamInPlaceAndARestartIsNoticed) {
    // The daemon hangs on an X display that never answers: the greeting waits unanswered.
    ASSERT_TRUE(daemon_->fakeX());
    ASSERT_TRUE(daemon_->start(pty_.path())) << daemon_->log();
    ASSERT_TRUE(daemon_->waitForXClient()) << daemon_->log();
    // The start-up wait runs out: the stylus is the 3-D mouse's, held until it answers.
    startWithSpacemouse();
    const Pose held = pose();
    double longest = 0;
    for (int i = 0; i < 8; ++i) {
        longest = std::max(longest, test::secondsWaitedIn([&] { frames(1); }));
    }
    EXPECT_FALSE(moved(held, pose()));
    EXPECT_LT(longest, 0.25); // no frame waits for the daemon (libspnav waits 0.3 s)

    // The display gives up; the daemon answers late, and full deflection moves the stylus fully.
    daemon_->releaseX();
    const int x[6] = {kFull, 0, 0, 0, 0, 0};
    double move[3] = {0, 0, 0}, turn[3] = {0, 0, 0};
    ASSERT_NO_FATAL_FAILURE(halfSecondOf(x, move, turn));
    EXPECT_NEAR(move[0], 40, 0.5);

    // Killed and started again: the loss is noticed, and the source connects to the new daemon.
    daemon_->kill();
    frames(1);
    ASSERT_TRUE(daemon_->start(pty_.path())) << daemon_->log();
    const int y[6] = {0, -kFull, 0, 0, 0, 0};
    ASSERT_NO_FATAL_FAILURE(halfSecondOf(y, move, turn));
    EXPECT_NEAR(move[0], 0, 0.5);
    EXPECT_NEAR(move[1], -40, 0.5);
}

} // namespace
