// SPDX-License-Identifier: Apache-2.0
// Grabbing a target marker in the 3-D view and dragging it: in the plane through the target that
// faces the camera, or with Shift along the view direction. Window pixels have their origin at the
// top left and stand for their centres (studio/view_ray.hpp); targets are kept in their arm's base
// frame (cm), arm 2's base at (0, 100, 0).
#pragma once

#include "app/scene_state.hpp"
#include "haptics/matrix4d.hpp"
#include "studio/studio_camera.hpp"

namespace tolvane::studio {

// Pixels from a marker's centre within which a press grabs it.
constexpr double kGrabRadius = 14.0;

// World position (cm) of arm 1's or arm 2's target in `scene`.
Vec3d targetInWorld(const SceneState& scene, int arm);
// Sets arm 1's or arm 2's target from a world position (cm), each coordinate of the arm's
// base frame held within plus or minus kTargetLimit.
void setTargetFromWorld(SceneState& scene, int arm, const Vec3d& world);

// The arm whose target marker is under window pixel (x, y) in `view` (the nearer of two), or 0.
int targetUnder(const SceneState& scene, const Projection& view, double x, double y);

// A drag in progress.
struct TargetDrag {
    int arm = 0;                   // 0: none
    bool alongSight = false;       // Shift: along the line of sight
    Vec3d start;                   // the target when this mode of the drag began, world, cm
    Vec3d grabPoint;               // where the pointer's ray met the drag plane then, world, cm
    double startX = 0, startY = 0; // the pointer then, window pixels
};

// Starts dragging `arm`'s target of `scene` with the pointer at (x, y).
void beginDrag(TargetDrag& drag, const SceneState& scene, int arm, const Projection& view, double x,
               double y, bool alongSight);
// Moves the dragged target of `scene` for the pointer at (x, y) (Shift state `alongSight`:
// along the view direction; a change of it starts the new mode where the target stands).
void dragTo(TargetDrag& drag, SceneState& scene, const Projection& view, double x, double y,
            bool alongSight);

} // namespace tolvane::studio
