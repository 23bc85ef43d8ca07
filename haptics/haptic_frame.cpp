// SPDX-License-Identifier: Apache-2.0
// Per-frame haptic readout and the touch shapes of both devices.
#include "haptics/haptic_frame.hpp"

#include <GL/gl.h>

#include "haptics/haptic_session.hpp"

namespace tolvane {

namespace {

// Reads one device's position, proxy and rotation; its context is current.
void readDevice(Vec3d& position, Vec3d& proxy, double rotation[16]) {
    double p[3] = {0, 0, 0};
    hlGetDoublev(HL_DEVICE_POSITION, p);
    position = {p[0], p[1], p[2]};
    double q[3] = {0, 0, 0};
    hlGetDoublev(HL_PROXY_POSITION, q);
    proxy = {q[0], q[1], q[2]};
    double transform[16] = {};
    hlGetDoublev(HL_DEVICE_TRANSFORM, transform);
    deviceRotationFromTransform(transform, rotation);
}

} // namespace

void deviceRotationFromTransform(const double t[16], double r[16]) {
    // Row r of the rotation is column r of the GL-ordered transform.
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            r[4 * row + col] = t[4 * col + row];
        }
        r[4 * row + 3] = 0.0;
    }
    r[12] = r[13] = r[14] = 0.0;
    r[15] = 1.0;
}

void renderTouchShape(HlContext context, HlId shape, const TouchMaterial& material) {
    // Nothing is drawn into the cleared depth buffer, so the shape carries only its material.
    glClear(GL_DEPTH_BUFFER_BIT);
    hlBeginFrame();
    hlBeginShape(HL_SHAPE_DEPTH_BUFFER, shape);
    hlMaterialf(HL_FRONT_AND_BACK, HL_STIFFNESS, material.stiffness);
    hlMaterialf(HL_FRONT, HL_STATIC_FRICTION, material.staticFriction);
    hlMaterialf(HL_FRONT, HL_DYNAMIC_FRICTION, material.dynamicFriction);
    hlEndShape();
    hlCheckEvents();
    // A button callback leaves no context current; the frame ends on the device's own.
    hlMakeCurrent(context);
    hlEndFrame();
}

HapticReadings readHapticFrame() {
    HapticSession& s = hapticSession;
    HapticReadings r;
    hlMakeCurrent(s.hapticContext1);
    readDevice(r.device1Position, s.proxy1Position, r.device1Rotation);
    renderTouchShape(s.hapticContext1, s.hapticShape1, touchMaterial1);

    hlMakeCurrent(s.hapticContext2);
    if (s.hapticContext2 != 0) {
        readDevice(r.device2Position, s.proxy2Position, r.device2Rotation);
        renderTouchShape(s.hapticContext2, s.hapticShape2, touchMaterial2);
        hlMakeCurrent(0);
    } else {
        // No second device: device 2 mirrors device 1, its rotation with a diagonal of ones.
        s.proxy2Position = s.proxy1Position;
        r.device2Position = r.device1Position;
        for (int i = 0; i < 16; ++i) {
            r.device2Rotation[i] = r.device1Rotation[i];
        }
        r.device2Rotation[0] = 1.0;
        r.device2Rotation[5] = 1.0;
        r.device2Rotation[10] = 1.0;
        r.device2Rotation[15] = 1.0;
    }
    r.device1Button1Down = s.device1Button1Down;
    r.device1Button2Down = s.device1Button2Down;
    return r;
}

} // namespace tolvane
