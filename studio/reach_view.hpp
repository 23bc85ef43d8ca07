// SPDX-License-Identifier: Apache-2.0
// Where an arm reaches, in the window: the "Reach" tab of the insight panel (the arm, the plane,
// its size and grid, a progress bar, the legend) and the slice as a translucent heat map in the
// scene. The slice (kinematics/reach_slice.hpp) is computed between frames, a few milliseconds a
// frame, so the window stays live, and kept until the arm, the plane or the grid changes; a
// click on one of its cells in the 3-D view sets that arm's target at the cell's centre.
// Points are in the arm's base frame, cm.
#pragma once

#include "kinematics/reach_slice.hpp"
#include "studio/studio_camera.hpp"

namespace tolvane::studio {

// What the reach view samples and shows; the panel's controls set it.
struct ReachViewSettings {
    bool show = false;     // the slice is computed and drawn
    int arm = 1;           // 1 or 2
    bool vertical = false; // the vertical plane through the base and the target (else horizontal)
    float size = 200;      // side of the square, cm
    int grid = kSliceDefaultGrid; // cells along each side
};

// The view's settings.
ReachViewSettings& reachView();
// The slice as it stands.
const ReachSlice& reachSlice();

// The setup the settings and the arm's target give now. The plane goes through the target; a
// target that lies on the current slice's plane (moved there by a cell click) keeps it.
SliceSetup currentReachSetup();
// The work between two frames: configures the slice from the settings and solves cells for up
// to `milliseconds`; true when it solved cells (the window then draws another frame to show
// them, the slice's last ones too). Prints one line when a slice is complete.
bool computeReachBetweenFrames(double milliseconds);

// Sets the arm's target at the centre of cell (col, row) of the shown slice and prints
// "Target N set to slice cell (col, row) at (x, y, z) cm: reached in P passes" (or "not reached,
// error E cm"); false when there is no such solved cell.
bool pickReachCell(int col, int row);
// A left click (no drag) at window pixel (x, y) of the 3-D view: when the pointer's ray meets a
// solved cell of the shown slice, sets the arm's target at the cell's centre, prints a line and
// returns true.
bool clickReachCell(const Projection& view, int x, int y);

// The tab's contents (inside an ImGui window).
void drawReachTab();
// The heat map in the world frame (the current modelview), GL state left as found.
void drawReachScene();

} // namespace tolvane::studio
