// SPDX-License-Identifier: Apache-2.0
// Touch workspace fit: the device workspace is matched to a fixed box of the scene, centre on
// centre, with one scale factor for all three axes.
#include "haptics/workspace_fit.hpp"

#include <GL/gl.h>

#include <cmath>

#include "haptics/device_api/hl.hpp"
#include "haptics/haptic_session.hpp"

namespace tolvane {

void updateWorkspaces() {
    const HapticSession& s = hapticSession;
    if (s.hapticContext1 != 0) {
        hlMakeCurrent(s.hapticContext1);
        updateDeviceWorkspace(1);
    }
    hlMakeCurrent(0);
    if (s.hapticContext2 != 0) {
        hlMakeCurrent(s.hapticContext2);
        updateDeviceWorkspace(2);
    }
    hlMakeCurrent(0);
}

void updateDeviceWorkspace(int device) {
    // The model matrix of the fit: the identity, read through GL so that the box is taken in
    // the frame the caller's modelview stack would start from.
    Matrix4d model;
    glPushMatrix();
    glLoadIdentity();
    glGetDoublev(GL_MODELVIEW_MATRIX, model.m);
    glPopMatrix();

    hlMatrixMode(HL_TOUCHWORKSPACE);
    hlLoadIdentity();
    const TouchBox& box = device == 2 ? touchBox2 : touchBox1;
    fitTouchWorkspaceToBox(model, box.low, box.high);
}

void fitTouchWorkspaceToBox(const Matrix4d& model, const Vec3d& a, const Vec3d& b) {
    fitTouchWorkspace(boxProjection(model, a, b));
}

Matrix4d boxProjection(const Matrix4d& model, const Vec3d& a, const Vec3d& b) {
    BoundingBox3d box;
    for (int i = 0; i < 8; ++i) {
        const Vec3d corner{(i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z};
        boundingBoxExtend(box, matrix4dTransformPoint(model, corner));
    }
    const Vec3d& lo = box.low;
    const Vec3d& hi = box.high;
    const double nearPlane = -hi.z;
    const double farPlane = -lo.z;

    Matrix4d p; // all zero
    p[0] = 2.0 / (hi.x - lo.x);
    p[12] = -(hi.x + lo.x) / (hi.x - lo.x);
    p[5] = 2.0 / (hi.y - lo.y);
    p[13] = -(hi.y + lo.y) / (hi.y - lo.y);
    p[10] = -2.0 / (farPlane - nearPlane);
    p[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    p[15] = 1.0;
    return p;
}

std::array<Vec3d, 8> touchVolumeCorners(const Matrix4d& projection) {
    const Matrix4dInverse inverse = matrix4dInverse(projection);
    const Matrix4d& inv = inverse.ok ? inverse.matrix : projection;
    Matrix4d viewTouch;
    hlGetDoublev(HL_VIEWTOUCH_MATRIX, viewTouch.m);
    const Matrix4d toTouch = matrix4dMultiply(inv, viewTouch);

    std::array<Vec3d, 8> corners;
    for (int i = 0; i < 8; ++i) {
        const Vec3d unit{(i & 1) ? 1.0 : -1.0, (i & 2) ? 1.0 : -1.0, (i & 4) ? 1.0 : -1.0};
        corners[size_t(i)] = matrix4dTransformPoint(toTouch, unit);
    }
    return corners;
}

void fitTouchWorkspace(const Matrix4d& projection) {
    BoundingBox3d box;
    for (const Vec3d& p : touchVolumeCorners(projection)) {
        boundingBoxExtend(box, p);
    }
    const Vec3d d{box.high.x - box.low.x, box.high.y - box.low.y, box.high.z - box.low.z};
    Vec3d boxCentre{box.high.x + box.low.x, box.high.y + box.low.y, box.high.z + box.low.z};
    vec3dDivide(boxCentre, 2.0);

    double w[6] = {0, 0, 0, 0, 0, 0};
    hlGetDoublev(HL_WORKSPACE, w);
    const Vec3d e{w[3] - w[0], w[4] - w[1], w[5] - w[2]};
    const Vec3d workspaceCentre{(w[0] + w[3]) * 0.5, (w[1] + w[4]) * 0.5, (w[2] + w[5]) * 0.5};

    // The x and y ratios contribute their minimum, which is averaged with the z ratio.
    const Vec3d s{d.x / e.x, d.y / e.y, d.z / e.z};
    const double m = s.x < s.y ? s.x : s.y;
    const double f = (m + s.z) * 0.5;

    const Matrix4d a = matrix4dMultiply(
        matrix4dTranslation({-workspaceCentre.x, -workspaceCentre.y, -workspaceCentre.z}),
        matrix4dScale({f, f, f}));
    const Matrix4d fit = matrix4dMultiply(a, matrix4dTranslation(boxCentre));
    const Matrix4dInverse inverse = matrix4dInverse(fit);

    // A singular or non-finite fit would leave garbage in the touch-workspace matrix and send
    // every reported position to infinity; keep the matrix as it is instead.
    if (!inverse.ok) {
        return;
    }
    for (double v : inverse.matrix.m) {
        if (!std::isfinite(v)) {
            return;
        }
    }
    hlMultMatrixd(inverse.matrix.m);
}

} // namespace tolvane
