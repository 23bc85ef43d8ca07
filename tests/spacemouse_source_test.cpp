// SPDX-License-Identifier: Apache-2.0
// The 3-D mouse stylus source against a scripted spacenavd on a
// private socket: the rate law and its dead zone, turns, buttons, the device removed and added,
// the daemon gone in the middle of a run and back, and no daemon or no device at start-up.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/frame_loop.hpp"
#include "haptics/haptic_frame.hpp"
#include "haptics/stylus_sim/spacemouse_source.hpp"
#include "tests/support/haptic_scene_test.hpp"
#include "tests/support/haptic_sim.hpp"
#include "tests/support/spacemouse_scene_test.hpp"
#include "tests/support/spacenav_daemon.hpp"

using namespace tolvane;

namespace {

constexpr int kFull = 350;

class SpacemouseSourceTest : public test::ScriptedSpacemouseSceneTest {
  protected:
    SpacemouseSourceTest() : ScriptedSpacemouseSceneTest("tolvane-spacemouse") {}

    // A fresh session with the 3-D mouse as stylus 1.
    static void start() {
        test::resetHaptics();
        startWithSpacemouse();
    }

    // Runs `count` haptic frames, `dt` seconds apart.
    static void frames(int count, double dt = 0.1) {
        for (int i = 0; i < count; ++i) {
            now() += dt;
            hapticFrame();
        }
    }

    // Runs frames that take no time until the daemon has answered `count` device queries in all
    // and the source has read the last answer; false after 10 s.
    bool answered(int count) {
        for (int i = 0; i < 100000 && daemon_->requests() < count; ++i) {
            frames(1, 0);
            std::this_thread::yield();
        }
        frames(1, 0);
        return daemon_->requests() >= count;
    }

    static std::vector<double> rotation() {
        double t[16] = {};
        hlMakeCurrent(hapticSession.hapticContext1);
        hlGetDoublev(HL_DEVICE_TRANSFORM, t);
        hlMakeCurrent(0);
        return {t[0], t[1], t[2], t[4], t[5], t[6], t[8], t[9], t[10]};
    }
};

void expectPoint(const std::vector<double>& got, double x, double y, double z) {
    EXPECT_NEAR(got[0], x, 1e-9);
    EXPECT_NEAR(got[1], y, 1e-9);
    EXPECT_NEAR(got[2], z, 1e-9);
}

TEST_F(SpacemouseSourceTest, MotionMovesByTheRateLawWithItsDeadZoneAndHoldsUntilTheNextEvent) {
    // The workspace runs from (-80, -60, -70) to (80, 60, 70): 80 mm/s at full deflection.
    struct Case {
        const char* name;
        int x, y, z;
        double px, py, pz; // after half a second
    };
    const Case cases[] = {
        {"full x", kFull, 0, 0, 40, 0, 0},
        {"full y", 0, kFull, 0, 0, 40, 0},
        {"full z", 0, 0, kFull, 0, 0, 40},
        {"beyond full, clamped", -2 * kFull, 0, 0, -40, 0, 0},
        {"inside the dead zone", 34, -34, 30, 0, 0, 0},
        {"nearly half way from the dead zone's edge", 0, 0, -192, 0, 0, -40 * (192 - 35) / 315.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        ASSERT_TRUE(daemon_->motion(c.x, c.y, c.z, 0, 0, 0));
        frames(5);
        expectPoint(point(), c.px, c.py, c.pz);
        devsim::resetSimulation();
    }

    // One event holds: the stylus goes on moving without another, and a zero event stops it.
    start();
    ASSERT_TRUE(daemon_->motion(kFull, 0, 0, 0, 0, 0));
    frames(5);
    ASSERT_TRUE(daemon_->motion(0, kFull, 0, 0, 0, 0));
    frames(5);
    expectPoint(point(), 40, 40, 0);
    ASSERT_TRUE(daemon_->motion(0, 0, 0, 0, 0, 0));
    frames(5);
    expectPoint(point(), 40, 40, 0);
}

TEST_F(SpacemouseSourceTest, RotationValuesTurnTheStylusAboutTheWorkspaceAxes) {
    const double h = std::sqrt(0.5);
    struct Case {
        const char* name;
        int rx, ry, rz;
        double r[9]; // rotation after half a second (45 degrees), columns of OpenGL order
    };
    const Case cases[] = {
        {"rx: about +x", kFull, 0, 0, {1, 0, 0, 0, h, h, 0, -h, h}},
        {"ry: about +y", 0, kFull, 0, {h, 0, -h, 0, 1, 0, h, 0, h}},
        {"rz: about +z", 0, 0, kFull, {h, h, 0, -h, h, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        ASSERT_TRUE(daemon_->motion(0, 0, 0, c.rx, c.ry, c.rz));
        frames(5);
        const std::vector<double> r = rotation();
        for (int i = 0; i < 9; ++i) {
            EXPECT_NEAR(r[size_t(i)], c.r[i], 1e-9) << "element " << i;
        }
        expectPoint(point(), 0, 0, 0);
        devsim::resetSimulation();
    }
}

TEST_F(SpacemouseSourceTest, ButtonsZeroAndOneAreStylusButtonsOneAndTwo) {
    start();
    ASSERT_TRUE(daemon_->button(1, true));
    ASSERT_TRUE(daemon_->button(4, true)); // a third button drives nothing
    frames(1);
    EXPECT_EQ(scene.device1Button1Down, 0);
    EXPECT_EQ(scene.device1Button2Down, 1);
    ASSERT_TRUE(daemon_->button(0, true));
    ASSERT_TRUE(daemon_->button(1, false));
    frames(1);
    EXPECT_EQ(scene.device1Button1Down, 1);
    EXPECT_EQ(scene.device1Button2Down, 0);
    ASSERT_TRUE(daemon_->button(0, false));
    frames(1);
    EXPECT_EQ(scene.device1Button1Down, 0);
}

TEST_F(SpacemouseSourceTest, RemovedDeviceHoldsTheStylusReleasesItsButtonsAndAddedCarriesOn) {
    start();
    ASSERT_TRUE(daemon_->motion(kFull, 0, 0, 0, 0, 0));
    ASSERT_TRUE(daemon_->button(0, true));
    frames(5);
    ASSERT_EQ(scene.device1Button1Down, 1);
    ASSERT_TRUE(daemon_->device(false));
    frames(5);
    EXPECT_EQ(scene.device1Button1Down, 0); // the release event was raised
    expectPoint(point(), 40, 0, 0);

    // Back again, it carries on from where the stylus was held, with what it sends from now on.
    ASSERT_TRUE(daemon_->device(true));
    frames(5);
    expectPoint(point(), 40, 0, 0);
    ASSERT_TRUE(daemon_->motion(0, -kFull, 0, 0, 0, 0));
    frames(5);
    expectPoint(point(), 40, -40, 0);
}

TEST_F(SpacemouseSourceTest, LostDaemonHoldsTheStylusAndTheSourceConnectsAgainOnceASecond) {
    start();
    ASSERT_TRUE(daemon_->motion(kFull, 0, 0, 0, 0, 0));
    ASSERT_TRUE(daemon_->button(1, true));
    frames(5);
    ASSERT_EQ(scene.device1Button2Down, 1);

    // The daemon is gone: the stylus holds with its buttons released, and frames go on.
    daemon_->stop();
    frames(8, 0.5);
    EXPECT_EQ(scene.device1Button2Down, 0);
    expectPoint(point(), 40, 0, 0);

    // A daemon on the socket again: the source connects within a second and carries on.
    daemon_ = std::make_unique<test::SpacenavDaemon>(socket_);
    ASSERT_TRUE(daemon_->ok());
    frames(4, 0.25);
    ASSERT_TRUE(daemon_->waitForClients(1));
    ASSERT_TRUE(answered(1));
    ASSERT_TRUE(daemon_->motion(0, 0, kFull, 0, 0, 0));
    frames(5);
    expectPoint(point(), 40, 0, 40);

    // The connection dropped with the daemon still there: no new try before a second is up.
    daemon_->dropClient();
    frames(1, 0.25); // this frame finds the connection lost
    frames(3, 0.25);
    EXPECT_FALSE(daemon_->waitForClients(2, 0.2));
    frames(1, 0.25);
    EXPECT_TRUE(daemon_->waitForClients(2));
}

TEST_F(SpacemouseSourceTest, NoDaemonOrNoDeviceAtStartUpAttachesNothingAndSaysWhyForEachSocket) {
    if (test::defaultSpacenavSocketPresent()) {
        GTEST_SKIP() << "this machine's spacenavd listens at /var/run/spnav.sock; these cases "
                        "need nothing there";
    }
    const std::string fallback = "/var/run/spnav.sock (No such file or directory)";
    const std::string stale = dir_.path() + "/stale.sock";
    struct Case {
        const char* name;
        std::string socketVariable; // SPNAV_SOCKET
        bool daemon, device;
        std::string error;
    };
    const Case cases[] = {
        {"no daemon", socket_, false, true,
         "no 3-D mouse daemon at " + socket_ + " (No such file or directory) or " + fallback},
        {"a stale socket named", stale, false, true,
         "no 3-D mouse daemon at " + stale + " (Connection refused) or " + fallback},
        {"a daemon without a device", socket_, true, false,
         "no 3-D mouse at " + socket_ + " (spacenavd runs, no device)"},
    };
    // A socket file that nothing listens on any more, as a daemon that died leaves it.
    const int gone = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", stale.c_str());
    ASSERT_EQ(::bind(gone, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(gone);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("SPNAV_SOCKET", c.socketVariable.c_str(), 1);
        daemon_.reset();
        if (c.daemon) {
            daemon_ = std::make_unique<test::SpacenavDaemon>(socket_);
            daemon_->setDevice(c.device);
        }
        std::string error;
        EXPECT_FALSE(devsim::attachSpacemouse(kDevice1Name, error));
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(devsim::attachedDevices().empty());
    }
}

} // namespace
