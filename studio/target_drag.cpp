// SPDX-License-Identifier: Apache-2.0
// Target picking and dragging through the projection of the last drawn frame.
#include "studio/target_drag.hpp"

#include <algorithm>
#include <cmath>

#include "studio/typed_values.hpp"
#include "studio/view_ray.hpp"

namespace tolvane::studio {

namespace {

constexpr double kArm2BaseY = kArm2Model.base.y; // cm, arm 2's base along world y

// The eye-space depth of a world point (positive in front of the eye).
double depthOf(const Projection& view, const Vec3d& p) {
    const double* m = view.modelview;
    return -(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

// The line of sight of the view's eye in world coordinates: the third row of the modelview's
// rotation, pointing from the scene to the eye.
Vec3d towardEye(const Projection& view) {
    const double* m = view.modelview;
    return vec3dUnit(Vec3d{m[2], m[6], m[10]});
}

// Where the pointer's ray at pixel (x, y) meets the plane through `point` facing the eye.
Vec3d onPlane(const Projection& view, const Vec3d& point, double x, double y) {
    const ViewRay ray = rayThroughPixel(view, x, y);
    double t = 0;
    return meetPlane(ray, point, towardEye(view), t) ? pointOnRay(ray, t) : point;
}

// World length of one pixel at eye depth `depth` (the projection's vertical scale).
double pixelSizeAt(const Projection& view, double depth) {
    const double scale = view.projection[5]; // cot(fov / 2)
    return scale > 0 && view.viewport[3] > 0 ? 2.0 * depth / (scale * view.viewport[3]) : 0.0;
}

} // namespace

Vec3d targetInWorld(const SceneState& scene, int arm) {
    const Vec3f& t = arm == 2 ? scene.arm2Target : scene.arm1Target;
    return {t.x, t.y + (arm == 2 ? kArm2BaseY : 0.0), t.z};
}

void setTargetFromWorld(SceneState& scene, int arm, const Vec3d& world) {
    Vec3f& t = arm == 2 ? scene.arm2Target : scene.arm1Target;
    // A target stays within the range its fields take.
    auto held = [](double v) {
        return float(std::clamp(v, -double(kTargetLimit), double(kTargetLimit)));
    };
    t = {held(world.x), held(world.y - (arm == 2 ? kArm2BaseY : 0.0)), held(world.z)};
}

int targetUnder(const SceneState& scene, const Projection& view, double x, double y) {
    int found = 0;
    double nearest = 0;
    for (int arm = 1; arm <= 2; ++arm) {
        const Vec3d p = targetInWorld(scene, arm);
        double px = 0, py = 0;
        if (!toWindow(view, p, px, py) ||
            std::hypot(px - pixelCentre(x), py - pixelCentre(y)) > kGrabRadius) {
            continue;
        }
        const double depth = depthOf(view, p);
        if (found == 0 || depth < nearest) {
            found = arm;
            nearest = depth;
        }
    }
    return found;
}

void beginDrag(TargetDrag& drag, const SceneState& scene, int arm, const Projection& view, double x,
               double y, bool alongSight) {
    drag.arm = arm;
    drag.alongSight = alongSight;
    drag.start = targetInWorld(scene, arm);
    drag.grabPoint = onPlane(view, drag.start, x, y);
    drag.startX = x;
    drag.startY = y;
}

void dragTo(TargetDrag& drag, SceneState& scene, const Projection& view, double x, double y,
            bool alongSight) {
    if (drag.arm == 0) {
        return;
    }
    if (alongSight != drag.alongSight) {
        beginDrag(drag, scene, drag.arm, view, x, y, alongSight);
        return;
    }
    Vec3d moved;
    if (alongSight) {
        // Pointer down brings the target nearer, up sends it away, along the view direction, at
        // the pixel size of its depth.
        const Vec3d toEye = towardEye(view);
        const double size = pixelSizeAt(view, depthOf(view, drag.start));
        moved = vec3dAddScaled(drag.start, toEye, (y - drag.startY) * size);
    } else {
        const Vec3d hit = onPlane(view, drag.start, x, y);
        moved = vec3dAddScaled(drag.start, vec3dSub(hit, drag.grabPoint), 1.0);
    }
    if (std::isfinite(moved.x) && std::isfinite(moved.y) && std::isfinite(moved.z)) {
        setTargetFromWorld(scene, drag.arm, moved);
    }
}

} // namespace tolvane::studio
