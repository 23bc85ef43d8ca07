// SPDX-License-Identifier: Apache-2.0
// Per-frame haptic readout (device positions in fitted haptic coordinates, row-major rotations).
#pragma once

#include "haptics/device_api/hl.hpp"
#include "haptics/matrix4d.hpp"

namespace tolvane {

// Materials of a touch shape, in this order: stiffness, dynamic friction, static friction.
struct TouchMaterial {
    float stiffness;
    float dynamicFriction;
    float staticFriction;
};

// Both devices touch with the same material.
inline constexpr TouchMaterial touchMaterial1{0.4f, 0.2f, 0.2f};
inline constexpr TouchMaterial touchMaterial2{0.4f, 0.2f, 0.2f};

// What one haptic frame read from the devices (fitted haptic coordinates, row-major rotations
// without translation).
struct HapticReadings {
    Vec3d device1Position;           // device 1 position
    Vec3d device2Position;           // device 2 position (device 1's copy without a second device)
    double device1Rotation[16] = {}; // device 1 rotation, row-major (4 * row + column)
    double device2Rotation[16] = {}; // device 2 rotation, row-major
    int device1Button1Down = 0;      // button 1 of device 1 is held, after this frame's events
    int device1Button2Down = 0;      // button 2 of device 1 is held, after this frame's events
};

// Reads both devices and runs their haptic frames (button events fire here); returns what was
// read. Without a second device, device 2's readouts are copied from device 1's.
HapticReadings readHapticFrame();

// One device's haptic frame on its `context`, which is current: clears the GL depth buffer,
// renders an empty depth-buffer shape carrying `material`, dispatches the button events and
// makes `context` current again to end the frame.
void renderTouchShape(HlContext context, HlId shape, const TouchMaterial& material);

// Row-major rotation part of a device transform given in OpenGL element order (translation and
// bottom row dropped, element 15 set to 1).
void deviceRotationFromTransform(const double transform[16], double rotation[16]);

} // namespace tolvane
