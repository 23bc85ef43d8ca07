// SPDX-License-Identifier: Apache-2.0
// Haptic device start-up, contexts, button events and shutdown.
#include "haptics/haptic_session.hpp"

#include "haptics/message_box.hpp"

namespace tolvane {

namespace {

// The four button registrations of one device, with their user data.
void registerButtonCallbacks(HlEventCallback callback, std::intptr_t firstUserData) {
    const HlEnum events[4] = {HL_EVENT_1BUTTONDOWN, HL_EVENT_1BUTTONUP, HL_EVENT_2BUTTONDOWN,
                              HL_EVENT_2BUTTONUP};
    // Each offset pairs with the event at the same index and is added to the device's base: base 0
    // registers 0, 1, 10 and 11, base 3 registers 3, 4, 13 and 14.
    const std::intptr_t offsets[4] = {0, 1, 10, 11};
    for (int i = 0; i < 4; ++i) {
        hlAddEventCallback(events[i], HL_OBJECT_ANY, HL_CLIENT_THREAD, callback,
                           firstUserData + offsets[i]);
    }
}

// Sets the button flags from one event; any other event changes nothing.
void applyButtonEvent(HlEnum event, int& button1Down, int& button2Down) {
    // The event constants are extern data whose values are not visible here, so they cannot be
    // case labels and are compared one by one.
    if (event == HL_EVENT_1BUTTONDOWN) {
        button1Down = 1;
    } else if (event == HL_EVENT_1BUTTONUP) {
        button1Down = 0;
    } else if (event == HL_EVENT_2BUTTONDOWN) {
        button2Down = 1;
    } else if (event == HL_EVENT_2BUTTONUP) {
        button2Down = 0;
    }
}

// Releases one device's shape, on its own context, and its (never started) spring effect.
void releaseDeviceResources(HlContext context, HlId shape, HlId effect) {
    // hlDeleteShapes releases only shapes generated on the current context, so the owning context
    // has to be selected first.
    hlMakeCurrent(context);
    hlDeleteShapes(shape, 1);
    hlBeginFrame();
    hlStopEffect(effect);
    hlEndFrame();
    hlDeleteEffects(effect, 1);
}

// Makes one device's context and registers its buttons in a frame of that context, which stays
// current.
void startDeviceContext(HdHandle device, HlContext& context, HlId& shape, HlId& effect,
                        HlEventCallback buttonCallback, std::intptr_t firstUserData) {
    createHapticContext(device, context, shape, effect);
    hlMakeCurrent(context);
    hlBeginFrame();
    registerButtonCallbacks(buttonCallback, firstUserData);
    hlEndFrame();
}

} // namespace

int createHapticContext(HdHandle device, HlContext& context, HlId& shape, HlId& effect) {
    // The results go straight into the caller's variables, here the session fields that the button
    // callbacks and the frame code read later.
    context = hlCreateContext(device);
    hlMakeCurrent(context);
    hlEnable(HL_HAPTIC_CAMERA_VIEW);
    hlEnable(HL_ADAPTIVE_VIEWPORT);
    hlTouchableFace(HL_FRONT);
    shape = hlGenShapes(1);
    effect = hlGenEffects(1);
    // A bad effect is only reported: set-up carries on and the result is still 1.
    if (!hlIsEffect(effect)) {
        showMessageBox("ERROR bad spring effect");
    }
    return 1;
}

int startHaptics() {
    HapticSession& s = hapticSession;
    s.hapticDevice1 = hdInitDevice(kDevice1Name);
    // The error is tested rather than the handle, because a device that is found but fails to
    // start still gets a valid-looking handle. Reading it also clears it, so the check after
    // device 2 sees only device 2's result.
    if (hdGetError().errorCode != HD_SUCCESS) {
        return 0;
    }
    s.hapticDevice2 = hdInitDevice(kDevice2Name);
    const bool device2Failed = hdGetError().errorCode != HD_SUCCESS;

    startDeviceContext(s.hapticDevice1, s.hapticContext1, s.hapticShape1, s.hapticEffect1,
                       device1ButtonCallback, 0);
    // If device 2 failed, hapticContext2 stays 0, and readHapticFrame then mirrors device 1.
    if (!device2Failed) {
        startDeviceContext(s.hapticDevice2, s.hapticContext2, s.hapticShape2, s.hapticEffect2,
                           device2ButtonCallback, 3);
    }

    hlMakeCurrent(0);
    return 1;
}

int startDevice2() {
    HapticSession& s = hapticSession;
    // Already running gives 1 without reopening the device; no device 1 context gives 0.
    if (s.hapticContext1 == 0 || s.hapticContext2 != 0) {
        return s.hapticContext2 != 0 ? 1 : 0;
    }
    s.hapticDevice2 = hdInitDevice(kDevice2Name);
    if (hdGetError().errorCode != HD_SUCCESS) {
        return 0;
    }
    startDeviceContext(s.hapticDevice2, s.hapticContext2, s.hapticShape2, s.hapticEffect2,
                       device2ButtonCallback, 3);
    hlMakeCurrent(0);
    return 1;
}

// Teardown runs from the inside out: shapes and effects while their contexts exist, then contexts,
// then the devices beneath them.
void stopHaptics() {
    const HapticSession& s = hapticSession;
    if (s.hapticContext1 != 0) {
        releaseDeviceResources(s.hapticContext1, s.hapticShape1, s.hapticEffect1);
    }
    if (s.hapticContext2 != 0) {
        releaseDeviceResources(s.hapticContext2, s.hapticShape2, s.hapticEffect2);
    }
    hlMakeCurrent(0);
    if (s.hapticContext1 != 0) {
        hlDeleteContext(s.hapticContext1);
    }
    if (s.hapticContext2 != 0) {
        hlDeleteContext(s.hapticContext2);
    }
    if (s.hapticDevice1 != HD_INVALID_HANDLE) {
        hdDisableDevice(s.hapticDevice1);
    }
    // This handle can be valid without a context, when device 2 was found but failed to start;
    // hdDisableDevice then takes the handle back.
    if (s.hapticDevice2 != HD_INVALID_HANDLE) {
        hdDisableDevice(s.hapticDevice2);
    }
}

// Runs inside hlCheckEvents and leaves no context current, which is why renderTouchShape selects
// its context again before hlEndFrame.
void device1ButtonCallback(HlEnum event, HlId, HlEnum, const HlEventCache*, std::intptr_t) {
    hlMakeCurrent(hapticSession.hapticContext1);
    applyButtonEvent(event, hapticSession.device1Button1Down, hapticSession.device1Button2Down);
    hlMakeCurrent(0);
}

void device2ButtonCallback(HlEnum event, HlId, HlEnum, const HlEventCache*, std::intptr_t) {
    hlMakeCurrent(hapticSession.hapticContext2);
    // These flags stay in the session; readHapticFrame copies only device 1's buttons into its
    // readings.
    applyButtonEvent(event, hapticSession.device2Button1Down, hapticSession.device2Button2Down);
    hlMakeCurrent(0);
}

} // namespace tolvane
