// SPDX-License-Identifier: Apache-2.0
// Haptic start-up in its three end states, the button events of both styluses, and shutdown,
// on the simulated device library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "haptics/haptic_session.hpp"
#include "tests/support/haptic_sim.hpp"

using namespace tolvane;
using tolvane::test::countCalls;
using tolvane::test::findCall;
using tolvane::test::shownMessages;
using tolvane::test::startWith;

namespace {

// Gives the decimal text of a handle, context or id, the form these numbers take inside the
// recorded call strings. Expected strings have to be built after start-up, once the session holds
// the real numbers.
std::string n(unsigned long v) {
    return std::to_string(v);
}

class HapticSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::resetHaptics();
        resetSceneState();
        // Recording is switched on after both resets, so that tests comparing the whole call list
        // see start-up calls and nothing from the preparation.
        devsim::recordCalls(true);
    }
    // googletest runs this after a failed ASSERT too, so attached devices, held buttons and
    // recorded calls do not carry over into the next test.
    void TearDown() override {
        setMessagePresenter(nullptr);
        devsim::resetSimulation();
    }

    // Runs pending button events of `context` the way a haptic frame does.
    static void checkEvents(HlContext context) {
        hlMakeCurrent(context);
        hlCheckEvents();
        // A delivered button event already leaves no context current, because the callbacks end
        // with the same call. This one covers a check that finds nothing pending.
        hlMakeCurrent(0);
    }
};

// Without device 1 start-up stops at its first error check. The lists are compared whole, so a
// single extra library call, such as a try at device 2, fails the test.
TEST_F(HapticSessionTest, NoDeviceGivesZeroWithoutContextCallbackOrMessage) {
    EXPECT_EQ(startWith(false, false), 0);
    EXPECT_EQ(hapticSession.hapticContext1, 0u);
    EXPECT_EQ(hapticSession.hapticContext2, 0u);
    EXPECT_EQ(hapticSession.hapticDevice1, HD_INVALID_HANDLE);
    EXPECT_EQ(hapticSession.hapticDevice2, HD_INVALID_HANDLE);
    EXPECT_TRUE(shownMessages.empty());
    // Device 2 is not even tried, and no HL call is made.
    const std::vector<std::string> want = {"hdInitDevice(Default PHANToM)", "hdGetError"};
    EXPECT_EQ(devsim::recordedCalls(), want);
}

TEST_F(HapticSessionTest, DeviceOneOnlyRunsWithoutASecondContext) {
    // The result is 1 for one device as well as for two, so the second context and handle have to
    // be checked to tell the two states apart.
    ASSERT_EQ(startWith(true, false), 1);
    const HapticSession& s = hapticSession;
    ASSERT_NE(s.hapticContext1, 0u);
    EXPECT_EQ(s.hapticContext2, 0u);
    EXPECT_EQ(s.hapticDevice2, HD_INVALID_HANDLE);
    EXPECT_TRUE(shownMessages.empty());

    const std::string c1 = n(s.hapticContext1);
    // Both devices are opened before the first context is made. Context 1 is made current twice:
    // once while it is set up with its shape and effect, and again for the registrations, which
    // sit inside a haptic frame and end with no context current.
    const std::vector<std::string> want = {
        "hdInitDevice(Default PHANToM)",
        "hdGetError",
        "hdInitDevice(PHANToM2)",
        "hdGetError",
        "hlCreateContext(" + n(s.hapticDevice1) + ")",
        "hlMakeCurrent(" + c1 + ")",
        "hlEnable(HL_HAPTIC_CAMERA_VIEW)",
        "hlEnable(HL_ADAPTIVE_VIEWPORT)",
        "hlTouchableFace(HL_FRONT)",
        "hlGenShapes(1)",
        "hlGenEffects(1)",
        "hlIsEffect(" + n(s.hapticEffect1) + ")",
        "hlMakeCurrent(" + c1 + ")",
        "hlBeginFrame",
        "hlAddEventCallback(HL_EVENT_1BUTTONDOWN, HL_OBJECT_ANY, HL_CLIENT_THREAD, 0)",
        "hlAddEventCallback(HL_EVENT_1BUTTONUP, HL_OBJECT_ANY, HL_CLIENT_THREAD, 1)",
        "hlAddEventCallback(HL_EVENT_2BUTTONDOWN, HL_OBJECT_ANY, HL_CLIENT_THREAD, 10)",
        "hlAddEventCallback(HL_EVENT_2BUTTONUP, HL_OBJECT_ANY, HL_CLIENT_THREAD, 11)",
        "hlEndFrame",
        "hlMakeCurrent(0)",
    };
    // Compare the list before calling hlIsEffect below: that call is recorded as well and would
    // add an entry the expected list does not have.
    EXPECT_EQ(devsim::recordedCalls(), want);
    EXPECT_EQ(devsim::currentContext(), 0u);
    EXPECT_TRUE(devsim::capabilityEnabled(s.hapticContext1, HL_HAPTIC_CAMERA_VIEW));
    EXPECT_TRUE(hlIsEffect(s.hapticEffect1));
    EXPECT_NE(s.hapticShape1, 0u);
    // The loop would also pass on an empty list; the four hlAddEventCallback entries compared
    // above show that registrations were made.
    for (const devsim::RegisteredCallback& cb : devsim::eventCallbacks(s.hapticContext1)) {
        EXPECT_EQ(cb.callback, &device1ButtonCallback);
    }
}

TEST_F(HapticSessionTest, BothDevicesGetTheirOwnContextsAndRegistrations) {
    ASSERT_EQ(startWith(true, true), 1);
    const HapticSession& s = hapticSession;
    ASSERT_NE(s.hapticContext1, 0u);
    ASSERT_NE(s.hapticContext2, 0u);
    EXPECT_NE(s.hapticContext1, s.hapticContext2);
    EXPECT_NE(s.hapticShape1, s.hapticShape2);
    EXPECT_NE(s.hapticEffect1, s.hapticEffect2);
    EXPECT_EQ(devsim::currentContext(), 0u);

    // One row per event with the user data each device registers for it. Device 2 uses device 1's
    // number plus 3, so button 2 down is 10 on device 1 and 10 + 3 = 13 on device 2.
    struct Want {
        HlEnum event;
        std::intptr_t user1, user2;
    };
    const Want table[4] = {{HL_EVENT_1BUTTONDOWN, 0, 3},
                           {HL_EVENT_1BUTTONUP, 1, 4},
                           {HL_EVENT_2BUTTONDOWN, 10, 13},
                           {HL_EVENT_2BUTTONUP, 11, 14}};
    const auto cb1 = devsim::eventCallbacks(s.hapticContext1);
    const auto cb2 = devsim::eventCallbacks(s.hapticContext2);
    // The sizes are asserted rather than expected because the loop below indexes entries 0 to 3 of
    // both lists.
    ASSERT_EQ(cb1.size(), 4u);
    ASSERT_EQ(cb2.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cb1[size_t(i)].event, table[i].event);
        EXPECT_EQ(cb1[size_t(i)].userData, table[i].user1);
        EXPECT_EQ(cb1[size_t(i)].callback, &device1ButtonCallback);
        EXPECT_EQ(cb2[size_t(i)].event, table[i].event);
        EXPECT_EQ(cb2[size_t(i)].userData, table[i].user2);
        EXPECT_EQ(cb2[size_t(i)].callback, &device2ButtonCallback);
        EXPECT_EQ(cb2[size_t(i)].object, HL_OBJECT_ANY);
        EXPECT_EQ(cb2[size_t(i)].thread, HL_CLIENT_THREAD);
    }
    // Device 2's context is set up only after device 1's registrations are closed.
    const int device1Closed = findCall("hlEndFrame");
    const int device2Created = findCall("hlCreateContext(" + n(s.hapticDevice2) + ")");
    // A negative position means the call was not found. Without this assertion a missing
    // hlEndFrame would let the order check pass for a device 2 context created at any position.
    ASSERT_GE(device1Closed, 0);
    EXPECT_GT(device2Created, device1Closed);
    EXPECT_EQ(devsim::recordedCalls().back(), "hlMakeCurrent(0)");
}

TEST_F(HapticSessionTest, BadSpringEffectShowsTheMessageAndStartUpGoesOn) {
    // Device 1 is attached by hand so that its effect can be marked bad before start-up. The false
    // passed to startWith just means that it does not attach device 1 itself; the device stays
    // attached and start-up still returns 1.
    devsim::attachDevice(kDevice1Name);
    devsim::setEffectValid(kDevice1Name, false);
    EXPECT_EQ(startWith(false, true), 1);
    ASSERT_EQ(shownMessages.size(), 1u);
    EXPECT_EQ(shownMessages[0], "ERROR bad spring effect");
    EXPECT_NE(hapticSession.hapticContext2, 0u);
    EXPECT_EQ(devsim::eventCallbacks(hapticSession.hapticContext1).size(), 4u);

    // Once per affected device.
    test::resetHaptics();
    devsim::attachDevice(kDevice1Name);
    devsim::attachDevice(kDevice2Name);
    devsim::setEffectValid(kDevice1Name, false);
    devsim::setEffectValid(kDevice2Name, false);
    EXPECT_EQ(startHaptics(), 1);
    EXPECT_EQ(shownMessages.size(), 2u);
}

// createHapticContext hands back the context, shape and effect through its reference arguments
// and, unlike the complete start-up, does not end with context 0.
TEST_F(HapticSessionTest, CreateHapticContextLeavesTheNewContextCurrent) {
    devsim::attachDevice(kDevice1Name);
    const HdHandle h = hdInitDevice(kDevice1Name);
    HlContext context = 0;
    HlId shape = 0, effect = 0;
    EXPECT_EQ(createHapticContext(h, context, shape, effect), 1);
    EXPECT_NE(context, 0u);
    EXPECT_EQ(devsim::currentContext(), context);
    EXPECT_TRUE(devsim::capabilityEnabled(context, HL_ADAPTIVE_VIEWPORT));
    EXPECT_TRUE(hlIsEffect(effect));
    // Both ids begin at 0, so this also fails if neither of them was written.
    EXPECT_NE(shape, effect);
}

TEST_F(HapticSessionTest, ButtonEventsSetAndClearEachDevicesOwnFlags) {
    ASSERT_EQ(startWith(true, true), 1);
    const HapticSession& s = hapticSession;
    struct Step {
        const char* device;
        int button;
        bool down;
        int d1b1, d1b2, d2b1, d2b2; // flags afterwards
    };
    // The flags build up from row to row, so the order matters. Row 2 expects 1, 1 because button
    // 1 is still held from row 1; row 3 releases button 1 and leaves 0, 1. The last row ends with
    // button 2 of device 2 still held.
    const Step steps[] = {
        {kDevice1Name, 1, true, 1, 0, 0, 0},  {kDevice1Name, 2, true, 1, 1, 0, 0},
        {kDevice1Name, 1, false, 0, 1, 0, 0}, {kDevice1Name, 2, false, 0, 0, 0, 0},
        {kDevice2Name, 2, true, 0, 0, 0, 1},  {kDevice2Name, 2, false, 0, 0, 0, 0},
        {kDevice2Name, 1, true, 0, 0, 1, 0},  {kDevice2Name, 2, true, 0, 0, 1, 1},
        {kDevice2Name, 1, false, 0, 0, 0, 1},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(std::string(st.device) + " button " + std::to_string(st.button) +
                     (st.down ? " down" : " up"));
        if (st.down) {
            devsim::pressButton(st.device, st.button);
        } else {
            devsim::releaseButton(st.device, st.button);
        }
        // Events reach the callback only while their own device's context is checked, so the
        // context is chosen by device name. The names are compared as strings, not as pointers.
        checkEvents(std::string(st.device) == kDevice1Name ? s.hapticContext1 : s.hapticContext2);
        EXPECT_EQ(hapticSession.device1Button1Down, st.d1b1);
        EXPECT_EQ(hapticSession.device1Button2Down, st.d1b2);
        EXPECT_EQ(s.device2Button1Down, st.d2b1);
        EXPECT_EQ(s.device2Button2Down, st.d2b2);
    }
}

TEST_F(HapticSessionTest, EventsOfOneDeviceWaitForItsOwnContext) {
    ASSERT_EQ(startWith(true, true), 1);
    devsim::pressButton(kDevice2Name, 1);
    // Checking the wrong context must neither deliver the press nor discard it: the flag stays 0
    // here and becomes 1 once context 2 is checked.
    checkEvents(hapticSession.hapticContext1);
    EXPECT_EQ(hapticSession.device2Button1Down, 0);
    EXPECT_EQ(hapticSession.device1Button1Down, 0);
    checkEvents(hapticSession.hapticContext2);
    EXPECT_EQ(hapticSession.device2Button1Down, 1);
}

TEST_F(HapticSessionTest, CallbackWorksOnItsOwnContextAndIgnoresOtherEvents) {
    ASSERT_EQ(startWith(true, true), 1);
    const HapticSession& s = hapticSession;
    devsim::clearRecordedCalls();
    // The flag is set beforehand so that a callback clearing it on the motion event would be
    // noticed.
    hapticSession.device1Button1Down = 1;
    device1ButtonCallback(HL_EVENT_MOTION, HL_OBJECT_ANY, HL_CLIENT_THREAD, nullptr, 0);
    EXPECT_EQ(hapticSession.device1Button1Down, 1);
    device2ButtonCallback(HL_EVENT_2BUTTONDOWN, HL_OBJECT_ANY, HL_CLIENT_THREAD, nullptr, 13);
    EXPECT_EQ(s.device2Button2Down, 1);
    EXPECT_EQ(hapticSession.device1Button2Down, 0);
    // The ignored motion event still switches to context 1 and back to none, so both callbacks
    // leave the same pair of calls.
    const std::vector<std::string> want = {
        "hlMakeCurrent(" + n(s.hapticContext1) + ")", "hlMakeCurrent(0)",
        "hlMakeCurrent(" + n(s.hapticContext2) + ")", "hlMakeCurrent(0)"};
    EXPECT_EQ(devsim::recordedCalls(), want);
}

TEST_F(HapticSessionTest, ShutdownWithDeviceOneReleasesInOrder) {
    ASSERT_EQ(startWith(true, false), 1);
    const HapticSession& s = hapticSession;
    devsim::clearRecordedCalls();
    stopHaptics();
    // The ids are read after stopHaptics, so shutdown has to leave them in the session; zeroed
    // fields would not match the recorded calls.
    const std::string c1 = n(s.hapticContext1);
    // Shape and effect go while their context is current, and the effect is stopped inside a frame
    // before it is deleted. The context is then released and deleted, and the device is disabled
    // last.
    const std::vector<std::string> want = {
        "hlMakeCurrent(" + c1 + ")",
        "hlDeleteShapes(" + n(s.hapticShape1) + ", 1)",
        "hlBeginFrame",
        "hlStopEffect(" + n(s.hapticEffect1) + ")",
        "hlEndFrame",
        "hlDeleteEffects(" + n(s.hapticEffect1) + ", 1)",
        "hlMakeCurrent(0)",
        "hlDeleteContext(" + c1 + ")",
        "hdDisableDevice(" + n(s.hapticDevice1) + ")",
    };
    EXPECT_EQ(devsim::recordedCalls(), want);
    EXPECT_EQ(devsim::liveShapeCount(), 0);
    EXPECT_EQ(devsim::liveEffectCount(), 0);
    EXPECT_FALSE(devsim::contextExists(s.hapticContext1));
    EXPECT_FALSE(devsim::deviceOpen(kDevice1Name));
}

TEST_F(HapticSessionTest, ShutdownWithBothDevicesReleasesDeviceOneFirst) {
    ASSERT_EQ(startWith(true, true), 1);
    const HapticSession& s = hapticSession;
    devsim::clearRecordedCalls();
    stopHaptics();
    const std::vector<std::string>& calls = devsim::recordedCalls();
    // Six calls per device free the shape and effect (0 to 5 and 6 to 11), one releases the
    // context, two delete the contexts and two disable the devices: 6 + 6 + 1 + 2 + 2 = 17. The
    // assertion also guards the indexing up to 16.
    ASSERT_EQ(calls.size(), 17u);
    EXPECT_EQ(calls[0], "hlMakeCurrent(" + n(s.hapticContext1) + ")");
    EXPECT_EQ(calls[1], "hlDeleteShapes(" + n(s.hapticShape1) + ", 1)");
    EXPECT_EQ(calls[6], "hlMakeCurrent(" + n(s.hapticContext2) + ")");
    EXPECT_EQ(calls[7], "hlDeleteShapes(" + n(s.hapticShape2) + ", 1)");
    EXPECT_EQ(calls[9], "hlStopEffect(" + n(s.hapticEffect2) + ")");
    EXPECT_EQ(calls[11], "hlDeleteEffects(" + n(s.hapticEffect2) + ", 1)");
    EXPECT_EQ(calls[12], "hlMakeCurrent(0)");
    EXPECT_EQ(calls[13], "hlDeleteContext(" + n(s.hapticContext1) + ")");
    EXPECT_EQ(calls[14], "hlDeleteContext(" + n(s.hapticContext2) + ")");
    EXPECT_EQ(calls[15], "hdDisableDevice(" + n(s.hapticDevice1) + ")");
    EXPECT_EQ(calls[16], "hdDisableDevice(" + n(s.hapticDevice2) + ")");
    EXPECT_FALSE(devsim::deviceOpen(kDevice2Name));
    // Each shape went with its own context current, so none is left behind.
    EXPECT_EQ(devsim::liveShapeCount(), 0);
}

TEST_F(HapticSessionTest, ShutdownDisablesAFailedDeviceTwoOnlyWhenItHasAHandle) {
    // Device 2 absent: its handle is the invalid one and is left alone.
    ASSERT_EQ(startWith(true, false), 1);
    stopHaptics();
    EXPECT_EQ(countCalls("hdDisableDevice(" + n(HD_INVALID_HANDLE) + ")"), 0);
    EXPECT_EQ(countCalls("hdDisableDevice(" + n(hapticSession.hapticDevice1) + ")"), 1);

    // Device 2 found but failing to start: it runs as device 1 only, yet its handle is disabled.
    test::resetHaptics();
    devsim::recordCalls(true);
    devsim::attachDevice(kDevice2Name);
    // The device now yields a valid handle but reports a fault, which start-up treats as having no
    // second stylus. Passing false to startWith below does not undo the attachment made here.
    devsim::failDeviceStart(kDevice2Name, HD_DEVICE_FAULT);
    ASSERT_EQ(startWith(true, false), 1);
    EXPECT_EQ(hapticSession.hapticContext2, 0u);
    ASSERT_NE(hapticSession.hapticDevice2, HD_INVALID_HANDLE);
    stopHaptics();
    EXPECT_EQ(countCalls("hdDisableDevice(" + n(hapticSession.hapticDevice2) + ")"), 1);
    // No error may be left over, neither the start fault nor one raised by disabling the handle of
    // the failed device.
    EXPECT_EQ(hdGetError().errorCode, HD_SUCCESS);
}

} // namespace
