// SPDX-License-Identifier: Apache-2.0
// What the studio adds over the scene: larger target markers (drawn in GL after the scene) and,
// through ImGui's background draw list, the labels of the arms, the targets and the end proxy,
// each arm's solve status beside its target, and the info overlay.
#pragma once

#include <vector>

#include "studio/studio_camera.hpp"
#include "studio/studio_layout.hpp"

namespace tolvane {
struct SceneState;
}

namespace tolvane::studio {

class SolveDriver;

// The markers' sphere, tessellated once into a display list of the GL context it was made in.
struct MarkerSphere {
    unsigned int list = 0;        // the display list, 0 before the first frame
    const void* madeIn = nullptr; // the GLX context it belongs to
};

// Draws both targets of `scene` as larger spheres in the world frame of `view` (arm
// `highlighted`'s in white: grabbed or under the pointer; 0: none).
void drawTargetMarkers(MarkerSphere& sphere, const SceneState& scene, int highlighted);

// Labels "Arm 1" and "Arm 2" at their bases, "Target 1", "Target 2" with their arm's solve
// status, and "End proxy", at their window positions in `view`: only for points between the
// clipping planes and inside `area` (the 3-D view), each kept inside it, clear of `keepOut`
// (the overlays on the view) and of the others, moved apart with a leader line when it must.
void drawSceneLabels(const SolveDriver& solves, const Projection& view, const Box& area,
                     const std::vector<Box>& keepOut);

// Whether world point `p` lies between the near and far clipping planes of `view` (a perspective
// projection): only such points are drawn, so only they are labelled (a target at the eye is not).
bool betweenClipPlanes(const Projection& view, const Vec3d& p);

// The window offsets, pixels, of the ends of the world's x, y and z axes `length` long as the
// view `modelview` turns them (y down the window); ends[axis] = {dx, dy}.
void axisTriad(const double modelview[16], float length, float ends[3][2]);
// The axis triad, labelled x, y and z, in the bottom left corner of `area` (the 3-D view).
void drawAxisTriad(const Projection& view, const Box& area);

// What the info overlay reports.
struct FrameInfo {
    double frameMilliseconds = 0; // the last frame's time, as FrameClock measures it
    int styluses = 0;             // styluses attached: 0, 1 or 2
};

// The info overlay in the top right corner of a window `width` pixels wide: the frame, the
// tracking switches, the styluses and the solves running.
void drawInfoOverlay(const FrameInfo& info, const SolveDriver& solves, float width);

} // namespace tolvane::studio
