// SPDX-License-Identifier: Apache-2.0
// The 3-D mouse stylus source against a scripted spacenavd that misbehaves: a connection ended
// part-way through a packet, garbage, an event type of no protocol, a flood of packets, a peer
// that never stops writing, a greeting never answered. Whatever comes, frames neither hang nor
// spend long on the source, the stylus stays finite and inside its box and never moves faster
// than the rate law lets it, and a lost connection is tried again within a second.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/frame_loop.hpp"
#include "haptics/haptic_frame.hpp"
#include "haptics/stylus_sim/spacemouse_source.hpp"
#include "haptics/stylus_sim/spacenav_link.hpp"
#include "tests/support/frame_wait.hpp"
#include "tests/support/haptic_scene_test.hpp"
#include "tests/support/haptic_sim.hpp"
#include "tests/support/spacemouse_scene_test.hpp"
#include "tests/support/spacenav_daemon.hpp"

using namespace tolvane;

namespace {

constexpr int kFull = 350;
constexpr double kSpeed = 80;            // mm/s at full deflection in the default workspace
constexpr double kFrameWorkLimit = 0.02; // seconds of the frame thread's own CPU time
// Seconds a frame may spend waiting in a system call: far below a wait for the daemon (libspnav
// waits 0.3 s for a greeting), far above a short sleep that a loaded machine stretches.
constexpr double kFrameWaitLimit = 0.25;

// The calling thread's CPU time: what a frame spends itself, whatever else the machine runs.
double threadSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

class SpacemouseHostileTest : public test::ScriptedSpacemouseSceneTest {
  protected:
    SpacemouseHostileTest() : ScriptedSpacemouseSceneTest("tolvane-spacemouse-hostile") {}

    void SetUp() override {
        ScriptedSpacemouseSceneTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        test::resetHaptics();
        startWithSpacemouse();
    }

    // One haptic frame `dt` seconds after the last. Checks the frame's own work and the stylus,
    // and that it moved no further than full deflection allows.
    void frame(double dt) {
        const std::vector<double> before = point();
        now() += dt;
        const double start = threadSeconds();
        const double waited = test::secondsWaitedIn([] { hapticFrame(); });
        worst_ = std::max(worst_, threadSeconds() - start);
        worstWait_ = std::max(worstWait_, waited);
        const std::vector<double> after = point();
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(std::isfinite(after[size_t(i)]));
            ASSERT_LE(std::fabs(after[size_t(i)]), 80.0);
            ASSERT_LE(std::fabs(after[size_t(i)] - before[size_t(i)]), kSpeed * dt + 1e-9);
        }
    }

    // Frames an eighth of a second apart, a step the clock's sums keep exact.
    void frames(int count, double dt = 0.125) {
        for (int i = 0; i < count && !HasFatalFailure(); ++i) {
            frame(dt);
        }
    }

    // Frames of no time until the daemon has answered `count` device queries and the source read
    // the answer.
    bool answered(int count) {
        for (int i = 0; i < 100000 && daemon_->requests() < count; ++i) {
            frame(0);
            std::this_thread::yield();
        }
        frame(0);
        return daemon_->requests() >= count;
    }

    double worst_ = 0;     // the longest frame's own CPU time, seconds
    double worstWait_ = 0; // the longest wait of a frame in a system call, seconds
};

// Ten thousand bytes that are no packet of the protocol.
std::vector<unsigned char> garbage() {
    std::vector<unsigned char> g(10000);
    for (size_t i = 0; i < g.size(); ++i) {
        g[i] = static_cast<unsigned char>(0xa5 ^ (i * 31));
    }
    return g;
}

TEST_F(SpacemouseHostileTest, ABrokenStreamCountsAsLostHoldsTheStylusAndIsTriedAgainInASecond) {
    const int half[4] = {0, 0, 0, 0};
    const int bogus[8] = {99, kFull, kFull, kFull, 0, 0, 0, 0};
    struct Case {
        const char* name;
        std::function<bool(test::SpacenavDaemon&)> send;
        bool close; // the peer closes after sending
    };
    const Case cases[] = {
        {"half a zero packet, then the peer closes",
         [&](test::SpacenavDaemon& d) { return d.raw(half, sizeof half); }, true},
        {"garbage, then the peer closes",
         [](test::SpacenavDaemon& d) {
             const std::vector<unsigned char> g = garbage();
             return d.raw(g.data(), g.size());
         },
         true},
        {"garbage, the peer staying",
         [](test::SpacenavDaemon& d) {
             const std::vector<unsigned char> g = garbage();
             return d.raw(g.data(), g.size());
         },
         false},
        {"an event type of no protocol",
         [&](test::SpacenavDaemon& d) { return d.raw(bogus, sizeof bogus); }, false},
    };
    int clients = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stylus runs along x with button 1 held, each case the other way.
        const int sign = clients % 2 == 1 ? 1 : -1;
        ASSERT_TRUE(daemon_->motion(sign * kFull, 0, 0, 0, 0, 0));
        ASSERT_TRUE(daemon_->button(0, true));
        frames(2);
        ASSERT_EQ(scene.device1Button1Down, 1);
        const double movingX = point()[0];
        frames(1);
        ASSERT_GT(sign * (point()[0] - movingX), 0);

        ASSERT_TRUE(c.send(*daemon_));
        if (c.close) {
            daemon_->dropClient();
        }
        // What was sent is taken first, the close seen at the next read at the latest.
        for (int i = 0; i < 2 && scene.device1Button1Down == 1; ++i) {
            frames(1);
        }
        EXPECT_EQ(scene.device1Button1Down, 0); // released: the connection counts as lost
        const std::vector<double> held = point();
        frames(7); // 0.875 s: held, and not tried again yet
        EXPECT_EQ(point(), held);
        EXPECT_FALSE(daemon_->waitForClients(clients + 1, 0.2));
        frames(1); // a second after the loss
        ASSERT_TRUE(daemon_->waitForClients(++clients));
        ASSERT_TRUE(answered(clients));
        EXPECT_EQ(point(), held);
    }
    EXPECT_LT(worst_, kFrameWorkLimit);
    EXPECT_LT(worstWait_, kFrameWaitLimit);
}

TEST_F(SpacemouseHostileTest, AFloodIsTakenABudgetAFrameWithoutRunningTheStylusAway) {
    struct Case {
        const char* name;
        long packets; // negative: the peer writes until it is stopped
    };
    const Case cases[] = {{"a burst of 100,000 packets, the last a zero", 100000},
                          {"a peer writing without end", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(daemon_->motion(0, 0, 0, 0, 0, 0));
        frames(1);
        daemon_->flood(c.packets);
        // Each frame takes at most a budget of packets: 100,000 take hundreds of frames. Frame
        // (and flood) until the burst is written, or for 500 frames of the endless one.
        int floodFrames = 0;
        while (!HasFatalFailure() && floodFrames < 100000 &&
               (c.packets < 0 ? floodFrames < 500 : !daemon_->floodWritten())) {
            frame(0.01);
            ++floodFrames;
        }
        if (c.packets > 0) {
            EXPECT_GE(floodFrames, int(c.packets / devsim::kSpacenavFramePackets) - 1);
        }
        daemon_->stopFlood();
        // The rest is read within a few frames. Only then is the stylus stopped: the daemon's
        // write of that event waits while the socket is full, and its reader is this thread.
        for (int i = 0; i < 100 && daemon_->unread() != 0; ++i) {
            frame(0.01);
        }
        EXPECT_EQ(daemon_->unread(), 0);
        ASSERT_TRUE(daemon_->motion(0, 0, 0, 0, 0, 0));
        for (int i = 0; i < 100 && daemon_->unread() != 0; ++i) {
            frame(0.01);
        }
        EXPECT_EQ(daemon_->unread(), 0);
        frames(1);
        const std::vector<double> still = point();
        frames(10);
        EXPECT_EQ(point(), still);
        // The stream kept its place: a fresh event moves the stylus by the rate law.
        const int sign = &c == &cases[0] ? 1 : -1;
        ASSERT_TRUE(daemon_->motion(0, sign * kFull, 0, 0, 0, 0));
        frames(1, 0);
        frames(4);
        EXPECT_NEAR(point()[1] - still[1], sign * 40, 1e-9);
        ASSERT_TRUE(daemon_->motion(0, 0, 0, 0, 0, 0));
        frames(1);
        EXPECT_EQ(daemon_->clients(), 1); // a flood is the protocol: the connection was kept
    }
    EXPECT_LT(worst_, kFrameWorkLimit);
    EXPECT_LT(worstWait_, kFrameWaitLimit);
}

TEST_F(SpacemouseHostileTest, AGreetingNeverAnsweredHoldsTheStylusWithoutHoldingAFrame) {
    ASSERT_TRUE(daemon_->motion(kFull, 0, 0, 0, 0, 0));
    frames(2);
    daemon_->answerGreetings(false);
    daemon_->dropClient();
    frames(2); // lost
    const std::vector<double> held = point();
    frames(10);
    ASSERT_TRUE(daemon_->waitForClients(2));
    frames(20);
    EXPECT_EQ(point(), held);
    EXPECT_EQ(daemon_->requests(), 1); // the device was never asked about on this connection
    EXPECT_LT(worst_, kFrameWorkLimit);
    EXPECT_LT(worstWait_, kFrameWaitLimit);
}

} // namespace

namespace {

TEST_F(SpacemouseHostileTest, AGreetingAnsweredAfterEventsKeepsTheStreamInPlace) {
    daemon_->answerGreetings(false);
    daemon_->dropClient();
    frames(2); // lost
    frames(8); // tried again a second later; the greeting waits unanswered
    ASSERT_TRUE(daemon_->waitForClients(2));
    const std::vector<double> held = point();
    // A busy daemon sends what happened meanwhile, then its answer, then answers the query.
    ASSERT_TRUE(daemon_->motion(-kFull, 0, 0, 0, 0, 0));
    ASSERT_TRUE(daemon_->motion(0, 0, kFull, 0, 0, 0));
    frames(3);
    EXPECT_EQ(point(), held);
    ASSERT_TRUE(daemon_->answerGreetingNow());
    ASSERT_TRUE(answered(2));
    frames(4);
    EXPECT_NEAR(point()[0], held[0], 1e-9);
    EXPECT_NEAR(point()[2], held[2] + 40, 1e-9); // the latest motion counts, at full deflection
    ASSERT_TRUE(daemon_->button(1, true));
    frames(1);
    EXPECT_EQ(scene.device1Button2Down, 1);
    EXPECT_EQ(daemon_->clients(), 2);
}

} // namespace

namespace {

TEST_F(SpacemouseHostileTest, AFullSocketEndsTheHeldMotionUntilTheNextEvent) {
    // A run that did not read while the cap moved: the socket filled with full deflections and
    // the daemon dropped the rest, the cap's zero among them.
    // The socket holds about 278 packets; 260 are more than a frame takes.
    daemon_->flood(-1);
    for (int i = 0; i < 10000000 && daemon_->floodSent() < 260; ++i) {
        std::this_thread::yield();
    }
    daemon_->stopFlood();
    ASSERT_GE(daemon_->floodSent(), 260) << "the socket holds fewer packets than a frame takes";
    frames(1, 0);
    const std::vector<double> stopped = point();
    frames(8); // what waited is read and passed over; the stylus stays where it stopped
    EXPECT_EQ(daemon_->unread(), 0);
    EXPECT_EQ(point(), stopped);
    // The next event counts again.
    ASSERT_TRUE(daemon_->motion(0, 0, -kFull, 0, 0, 0));
    frames(1, 0);
    frames(4);
    EXPECT_NEAR(point()[2], stopped[2] - 40, 1e-9);
}

} // namespace
