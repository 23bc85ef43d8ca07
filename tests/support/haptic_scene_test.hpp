// SPDX-License-Identifier: Apache-2.0
// GL test fixtures for the haptic side: the scene fixture plus a clean simulated device library,
// a recording message box, and everything released again after the case; and that fixture with a
// work folder and a clock of the case's own, for the stylus sources.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "tests/support/gl_window.hpp"
#include "tests/support/haptic_sim.hpp"
#include "tests/support/work_dir.hpp"

namespace tolvane::test {

class HapticSceneTest : public SceneTest {
  protected:
    void SetUp() override {
        SceneTest::SetUp();
        resetHaptics();
    }
    void TearDown() override {
        setMessagePresenter(nullptr);
        devsim::resetSimulation();
        resetHapticSession();
        SceneTest::TearDown();
    }
};

// The haptic scene fixture plus a work folder of the case's own, where a private 3-D mouse
// daemon's socket may go, and a clock that the case moves.
class ClockedHapticSceneTest : public HapticSceneTest {
  protected:
    // The work folder is /tmp/<dirPrefix>-XXXXXX.
    explicit ClockedHapticSceneTest(const char* dirPrefix) : dir_(dirPrefix) {}

    // Makes the work folder and sets the clock to 100 s; a derived SetUp() returns on a fatal
    // failure here.
    void SetUp() override {
        HapticSceneTest::SetUp();
        ASSERT_TRUE(dir_.ok());
        now() = 100;
        devsim::setClock([] { return now(); });
    }
    // Unsets SPNAV_SOCKET and the clock; a derived TearDown() ends its sources and daemons
    // first.
    void TearDown() override {
        unsetenv("SPNAV_SOCKET");
        devsim::setClock(nullptr);
        HapticSceneTest::TearDown();
    }

    // The simulation's clock, seconds; the case moves it.
    static double& now() {
        static double seconds = 0;
        return seconds;
    }
    // Points SPNAV_SOCKET at socket_, spnav.sock in the work folder.
    void usePrivateSocket() {
        socket_ = dir_.path() + "/spnav.sock";
        setenv("SPNAV_SOCKET", socket_.c_str(), 1);
    }

    ScopedWorkDir dir_;
    std::string socket_; // where the case's 3-D mouse daemon listens, after usePrivateSocket()
};

} // namespace tolvane::test
