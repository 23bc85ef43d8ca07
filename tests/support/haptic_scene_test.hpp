// SPDX-License-Identifier: Apache-2.0
// GL test fixture for the haptic side: the scene fixture plus a clean simulated device library,
// a recording message box, and everything released again after the case.
#pragma once

#include "tests/support/gl_window.hpp"
#include "tests/support/haptic_sim.hpp"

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

} // namespace tolvane::test
