// SPDX-License-Identifier: Apache-2.0
// Fits each device's touch workspace to its fixed box of the scene (double precision).
// Matrices are Matrix4d in OpenGL element order; the box is in the frame of the fit's model
// matrix (the identity), centimetres; the workspace is the device's, in its own units.
#pragma once

#include <array>

#include "haptics/matrix4d.hpp"

namespace tolvane {

// A box given by two opposite corners.
struct TouchBox {
    Vec3d low;
    Vec3d high;
};

// Each device's box: a cube of edge 16 centred on (0, 45, -55).
inline constexpr TouchBox touchBox1{{-8, 37, -63}, {8, 53, -47}};
inline constexpr TouchBox touchBox2{{-8, 37, -63}, {8, 53, -47}};

// Refits the touch workspace of every device that has a rendering context; none is current
// afterwards.
void updateWorkspaces();

// Refits device 1 or 2, whose context is current: touch-workspace matrix reset, then fitted.
void updateDeviceWorkspace(int device);

// fitTouchWorkspace(boxProjection(model, a, b)); a and b are opposite corners in either order.
void fitTouchWorkspaceToBox(const Matrix4d& model, const Vec3d& a, const Vec3d& b);

// The orthographic projection that maps the box (as `model` places it) onto the cube from -1
// to 1 on every axis, with z reversed.
Matrix4d boxProjection(const Matrix4d& model, const Vec3d& a, const Vec3d& b);

// Multiplies onto the current HL matrix the transform that carries the touch volume of
// `projection` onto the device workspace, centre on centre with one uniform scale. When that
// transform cannot be formed (a degenerate workspace or view-touch matrix) nothing is
// multiplied, so a freshly reset matrix stays the identity.
void fitTouchWorkspace(const Matrix4d& projection);

// The eight corners of the projection's unit cube, carried back through the projection and on
// through the context's view-touch matrix (touch coordinates).
std::array<Vec3d, 8> touchVolumeCorners(const Matrix4d& projection);

} // namespace tolvane
