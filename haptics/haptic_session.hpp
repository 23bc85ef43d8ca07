// SPDX-License-Identifier: Apache-2.0
// Haptic device start-up, rendering contexts, stylus button events and shutdown.
// Device 1 ("Default PHANToM") is required for any haptic work; device 2 ("PHANToM2") is
// optional. The running states are told apart by hapticContext2 (0: device 1 only).
#pragma once

#include <cstdint>

#include "haptics/device_api/hd.hpp"
#include "haptics/device_api/hl.hpp"
#include "haptics/matrix4d.hpp"

namespace tolvane {

// Handles, contexts and identifiers of both devices, their button flags and the proxy readouts
// of the haptic frame.
struct HapticSession {
    HdHandle hapticDevice1 = HD_INVALID_HANDLE; // handle of device 1; invalid: no device
    HdHandle hapticDevice2 = HD_INVALID_HANDLE; // handle of device 2 as hdInitDevice returned it
    HlContext hapticContext1 = 0;               // device 1's rendering context; 0: none
    HlContext hapticContext2 = 0;               // device 2's rendering context; 0: none
    HlId hapticShape1 = 0;                      // device 1's touch shape
    HlId hapticShape2 = 0;                      // device 2's touch shape
    HlId hapticEffect1 = 0;                     // device 1's spring effect (never started)
    HlId hapticEffect2 = 0;                     // device 2's spring effect (never started)
    int device1Button1Down = 0;                 // button 1 of device 1 is held
    int device1Button2Down = 0;                 // button 2 of device 1 is held
    int device2Button1Down = 0;                 // button 1 of device 2 is held
    int device2Button2Down = 0;                 // button 2 of device 2 is held
    Vec3d proxy1Position;                       // device 1 proxy, fitted haptic coordinates
    Vec3d proxy2Position; // device 2 proxy (device 1's copy without a second device)
};

// The process-wide haptic session.
inline HapticSession hapticSession;

// Restores the session to its start-up values (tests).
inline void resetHapticSession() {
    hapticSession = HapticSession{};
}

// Device names, as the device library knows them.
inline constexpr const char* kDevice1Name = "Default PHANToM";
inline constexpr const char* kDevice2Name = "PHANToM2";

// Opens "Default PHANToM" (required) and "PHANToM2" (optional); 1 when device 1 runs, else 0.
int startHaptics();
// Releases shapes, effects, contexts and devices (called on exit when haptics are active).
void stopHaptics();
// Opens "PHANToM2" once device 1 runs without it (a second stylus plugged in while running):
// its context, shape, effect and button registrations as start-up makes them; none is current
// afterwards. 1 when it runs now, 0 when it failed to start or device 1 does not run.
int startDevice2();

// Creates `device`'s context (left current), its touch shape and spring effect; shows "ERROR bad
// spring effect" when the effect is not one. Always 1.
int createHapticContext(HdHandle device, HlContext& context, HlId& shape, HlId& effect);

// Button events of device 1 / device 2: set or clear that device's button flags; only the event
// is read.
void device1ButtonCallback(HlEnum event, HlId object, HlEnum thread, const HlEventCache* cache,
                           std::intptr_t userData);
void device2ButtonCallback(HlEnum event, HlId object, HlEnum thread, const HlEventCache* cache,
                           std::intptr_t userData);

} // namespace tolvane
