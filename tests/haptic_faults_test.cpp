// SPDX-License-Identifier: Apache-2.0
// The haptic side on a library that behaves as a faithful one would: a button callback that
// clears the current context, creation that fails on an open device, and a device pulled out
// while the viewer runs.
#include <gtest/gtest.h>

#include <string>

#include "app/frame_loop.hpp"
#include "haptics/haptic_frame.hpp"
#include "haptics/workspace_fit.hpp"
#include "tests/support/haptic_scene_test.hpp"
#include "tests/support/haptic_sim.hpp"

using namespace tolvane;

namespace {

class HapticFaultsTest : public test::HapticSceneTest {};

TEST_F(HapticFaultsTest, ACallbackThatClearsTheContextLeavesNoneCurrentForTheCaller) {
    ASSERT_EQ(test::startWith(true, false), 1);
    devsim::pressButton(kDevice1Name, 1);
    hlMakeCurrent(hapticSession.hapticContext1);
    hlCheckEvents(); // device1ButtonCallback ends with hlMakeCurrent(0)
    EXPECT_EQ(hapticSession.device1Button1Down, 1);
    EXPECT_EQ(devsim::currentContext(), 0u);
}

TEST_F(HapticFaultsTest, EachFrameStillEndsOnItsDevicesContextAfterTheCallbacks) {
    ASSERT_EQ(test::startWith(true, true), 1);
    const HapticSession& s = hapticSession;
    devsim::pressButton(kDevice1Name, 1);
    devsim::pressButton(kDevice2Name, 2);
    hapticFrame();
    EXPECT_EQ(scene.device1Button1Down, 1);
    EXPECT_EQ(s.device2Button2Down, 1);
    EXPECT_FALSE(devsim::frameOpen(s.hapticContext1));
    EXPECT_FALSE(devsim::frameOpen(s.hapticContext2));
    EXPECT_EQ(devsim::currentContext(), 0u);
}

TEST_F(HapticFaultsTest, CreationFailuresAreTakenAsTheyComeWithoutACrash) {
    struct Case {
        const char* name;
        const char* device;
        devsim::Creation what;
        size_t messages;    // "ERROR bad spring effect" shown this often
        bool context1Zero;  // device 1 ends without a context
        bool context2Zero;  // device 2 ends without a context (runs as device 1 only)
        bool shapesMissing; // device 1's shape identifier is 0
    };
    const Case cases[] = {
        // Without a context no effect can be made either, so the effect check fails too.
        {"device 1 context", kDevice1Name, devsim::Creation::Context, 1, true, false, true},
        {"device 1 shape", kDevice1Name, devsim::Creation::Shapes, 0, false, false, true},
        {"device 1 effect", kDevice1Name, devsim::Creation::Effects, 1, false, false, false},
        {"device 2 context", kDevice2Name, devsim::Creation::Context, 1, false, true, false},
        {"device 2 effect", kDevice2Name, devsim::Creation::Effects, 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::resetHaptics();
        resetSceneState();
        devsim::attachDevice(kDevice1Name);
        devsim::attachDevice(kDevice2Name);
        devsim::failCreation(c.device, c.what);
        devsim::setReportedPosition(kDevice1Name, 1, 2, 3);
        ASSERT_EQ(test::startWith(true, true), 1);
        const HapticSession& s = hapticSession;
        EXPECT_EQ(test::shownMessages.size(), c.messages);
        EXPECT_EQ(s.hapticContext1 == 0, c.context1Zero);
        EXPECT_EQ(s.hapticContext2 == 0, c.context2Zero);
        EXPECT_EQ(s.hapticShape1 == 0, c.shapesMissing);
        EXPECT_EQ(devsim::currentContext(), 0u);

        // The running viewer's calls go on: fit, frames with tracking, shutdown.
        scene.continuousTracking = 1;
        reshape(800, 600);
        updateTracking();
        updateTracking();
        if (c.context2Zero) {
            EXPECT_EQ(scene.device2Position.x, scene.device1Position.x); // device 1's copy
        }
        if (!c.context1Zero) {
            EXPECT_EQ(scene.device1Position.y, 2);
        }
        stopHaptics();
        EXPECT_FALSE(devsim::deviceOpen(kDevice1Name));
        EXPECT_FALSE(devsim::deviceOpen(kDevice2Name));
        EXPECT_EQ(devsim::liveEffectCount(), 0);
        EXPECT_EQ(devsim::currentContext(), 0u);
    }
}

// Stylus 1 keeps moving along x, one millimetre a frame.
void creepingStylus(double, StylusPose& pose) {
    pose.position[0] += 1;
}

TEST_F(HapticFaultsTest, DevicePulledOutMidRunHoldsStillWithItsButtonsReleased) {
    devsim::attachDevice(kDevice1Name);
    devsim::setStylusScript(kDevice1Name, creepingStylus);
    ASSERT_EQ(test::startWith(true, true), 1);
    devsim::pressButton(kDevice1Name, 2);
    hapticFrame();
    hapticFrame();
    ASSERT_EQ(scene.device1Button2Down, 1);

    devsim::unplugDevice(kDevice1Name);
    hapticFrame();
    const double held = scene.device1Position.x;
    hapticFrame();
    hapticFrame();
    EXPECT_EQ(scene.device1Position.x, held);
    EXPECT_EQ(scene.device1Button2Down, 0);
    EXPECT_EQ(hapticSession.device2Button2Down, 0);

    devsim::plugDevice(kDevice1Name);
    hapticFrame();
    hapticFrame();
    EXPECT_EQ(scene.device1Position.x, held + 1);
    stopHaptics();
    EXPECT_FALSE(devsim::deviceOpen(kDevice1Name));
}

} // namespace
