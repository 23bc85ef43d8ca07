// SPDX-License-Identifier: Apache-2.0
// Per-frame haptic readout (device positions in fitted haptic coordinates, row-major rotations).
#pragma once

#include "haptics/device_api/hl.hpp"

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

// Reads both devices into the scene state and runs their haptic frames (button events fire here).
// Without a second device, device 2's readouts are copied from device 1's.
void hapticFrame();

// One device's haptic frame on its `context`, which is current: clears the GL depth buffer,
// renders an empty depth-buffer shape carrying `material`, dispatches the button events and
// makes `context` current again to end the frame.
void renderTouchShape(HlContext context, HlId shape, const TouchMaterial& material);

// Row-major rotation part of a device transform given in OpenGL element order (translation and
// bottom row dropped, element 15 set to 1).
void deviceRotationFromTransform(const double transform[16], double rotation[16]);

} // namespace tolvane
