// SPDX-License-Identifier: Apache-2.0
// What the studio adds over the scene: larger target markers (drawn in GL after the scene) and,
// through ImGui's background draw list, the labels of the arms, the targets and the end proxy,
// each arm's solve status beside its target, and the info overlay.
#pragma once

#include "studio/studio_camera.hpp"

namespace tolvane::studio {

// Draws both targets as larger spheres in the world frame of `view` (arm `highlighted`'s in
// white: grabbed or under the pointer; 0: none).
void drawTargetMarkers(int highlighted);

// Labels "Arm 1" and "Arm 2" at their bases, "Target 1", "Target 2" with their arm's solve
// status, and "End proxy", at their window positions in `view`.
void drawSceneLabels(const Projection& view);

// What the info overlay reports.
struct FrameInfo {
    double frameMilliseconds = 0; // the last frame's drawing time
    int styluses = 0;             // styluses attached: 0, 1 or 2
};

// The info overlay in the top right corner of a window `width` pixels wide.
void drawInfoOverlay(const FrameInfo& info, float width);

} // namespace tolvane::studio
