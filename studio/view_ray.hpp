// SPDX-License-Identifier: Apache-2.0
// Picking in the 3-D view: the ray through a window pixel and where it meets a plane. A window
// pixel (x, y) counts from the top left, as the pointer's events give it, and stands for its
// centre, (x + 0.5, y + 0.5) in window coordinates; the view's viewport lies at the window's top.
#pragma once

#include "haptics/matrix4d.hpp"
#include "studio/studio_camera.hpp"

namespace tolvane::studio {

// A ray through the view, world frame, cm: the points from + t * along, t from 0 (on the near
// plane) to 1 (on the far plane).
struct ViewRay {
    Vec3d from;  // on the near plane
    Vec3d along; // from the near plane to the far plane
};

// Window coordinates of window pixel (x, y)'s centre.
double pixelCentre(double pixel);

// The ray through the centre of window pixel (x, y) of `view`.
ViewRay rayThroughPixel(const Projection& view, double x, double y);

// Where `ray` meets the plane through `point` with normal `normal`, as the ray's t (any sign;
// 0 on the near plane, 1 on the far); false when the ray runs parallel to the plane.
bool meetPlane(const ViewRay& ray, const Vec3d& point, const Vec3d& normal, double& t);

// The point of `ray` at t.
Vec3d pointOnRay(const ViewRay& ray, double t);

} // namespace tolvane::studio
