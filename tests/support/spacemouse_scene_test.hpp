// SPDX-License-Identifier: Apache-2.0
// GL test fixture for the 3-D mouse stylus source: the haptic scene fixture with a work folder and
// a clock of the case's own, plus a spacenavd of type Daemon (the scripted one or Debian's real
// one) that the case starts, all released again after the case.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "haptics/stylus_sim/spacemouse_source.hpp"
#include "tests/support/haptic_scene_test.hpp"
#include "tests/support/haptic_sim.hpp"
#include "tests/support/spacenav_daemon.hpp"

namespace tolvane::test {

template <class Daemon> class SpacemouseSceneTest : public ClockedHapticSceneTest {
  protected:
    // The work folder is /tmp/<dirPrefix>-XXXXXX.
    explicit SpacemouseSceneTest(const char* dirPrefix) : ClockedHapticSceneTest(dirPrefix) {}

    void TearDown() override {
        devsim::resetSimulation(); // closes the source's connection
        daemon_.reset();
        ClockedHapticSceneTest::TearDown();
    }

    // Attaches the 3-D mouse as stylus 1 and runs the start-up, which must find one device.
    static void startWithSpacemouse() {
        std::string error;
        ASSERT_TRUE(devsim::attachSpacemouse(kDevice1Name, error)) << error;
        scene.hapticsActive = startHaptics();
        ASSERT_EQ(scene.hapticsActive, 1);
    }

    // Stylus 1's position as the device library reports it: the device's frame and units (mm).
    static std::vector<double> point() {
        double p[3] = {0, 0, 0};
        hlMakeCurrent(hapticSession.hapticContext1);
        hlGetDoublev(HL_DEVICE_POSITION, p);
        hlMakeCurrent(0);
        return {p[0], p[1], p[2]};
    }

    std::unique_ptr<Daemon> daemon_; // the case's spacenavd, ended before the clock is reset
};

// The fixture with the scripted spacenavd, listening on the case's private socket from the start.
class ScriptedSpacemouseSceneTest : public SpacemouseSceneTest<SpacenavDaemon> {
  protected:
    using SpacemouseSceneTest::SpacemouseSceneTest;

    // As the base fixture's, then the daemon; a derived SetUp() returns on a fatal failure here.
    void SetUp() override {
        SpacemouseSceneTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        usePrivateSocket();
        daemon_ = std::make_unique<SpacenavDaemon>(socket_);
        ASSERT_TRUE(daemon_->ok());
    }
};

} // namespace tolvane::test
