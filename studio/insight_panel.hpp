// SPDX-License-Identifier: Apache-2.0
// The insight panel on the right of the studio's window: a button that saves a picture of the
// view, then the tabs Solver (watch the solver pass by pass), Reach (where an arm reaches),
// Styluses (sources, statuses, recording) and Replay (the timeline). Also what those tabs add
// to the scene and the work they do between frames.
#pragma once

namespace tolvane::studio {

// Width of the insight panel on the right of the window, pixels.
constexpr float kInsightWidth = 400;

// The panel, `width` pixels wide from window x `left`, from the top down `height` pixels.
void drawInsightPanel(float left, float width, float height);
// What the tabs draw in the scene (ghosts, path, aims, heat map), in the world frame (the
// current modelview).
void drawInsightScene();
// The work between frames (a reach slice being computed); true when another frame is wanted
// soon (cells remain, or a stylus or replay moves).
bool insightBetweenFrames();

} // namespace tolvane::studio
