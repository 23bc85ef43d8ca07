// SPDX-License-Identifier: Apache-2.0
// Where an arm reaches, in the window: the "Reach" tab of the insight panel (the arm, the plane,
// its size and grid, a progress bar, the legend) and the slice as a translucent heat map in the
// scene. The slice (kinematics/reach_slice.hpp) is computed between frames, a few milliseconds a
// frame, so the window stays live, and kept until the arm, the plane or the grid changes; a
// click on one of its cells in the 3-D view sets that arm's target at the cell's centre.
// Points are in the arm's base frame, cm.
#pragma once

#include <vector>

#include "app/scene_state.hpp"
#include "kinematics/reach_slice.hpp"
#include "studio/studio_camera.hpp"

namespace tolvane::studio {

// What the reach view samples and shows; the panel's controls set it.
struct ReachViewSettings {
    bool show = false;    // the slice is computed and drawn
    int arm = 1;          // 1 or 2
    bool vertical = true; // a vertical plane through the target (else horizontal at its height)
    bool facing = true;   // vertical: square to the Home view's line of sight (else through the
                          // base's axis), so the start view sees it face on
    float size = 200;     // side of the square, cm
    int grid = kSliceDefaultGrid; // cells along each side
};

class SolveDriver;

// The view: its settings, the slice as it stands with what computing it took, and the heat
// map's texture (made in the GL context of the first frame that draws it).
struct ReachView {
    ReachViewSettings settings;
    ReachSlice slice;
    bool announced = false; // the complete slice's line has been printed
    double longest = 0;     // the longest work between two frames on this slice, ms
    double total = 0;       // all the work on this slice, ms
    // The heat map's texture: one texel a cell, refreshed as cells are solved.
    unsigned int texture = 0;
    int textureGrid = 0;
    int texelsSolved = -1;
    std::vector<unsigned char> texels;
};

// The setup the settings and the arm's target in `scene` give now. The plane goes through the
// target; a target that lies on the current slice's plane (moved there by a cell click) keeps it.
// The default plane is vertical and faces the Home view, which sees it square on.
SliceSetup currentReachSetup(const ReachView& reach, const SceneState& scene);
// The work between two frames: configures the slice from the settings and solves cells for up
// to `milliseconds`; true when it solved cells (the window then draws another frame to show
// them, the slice's last ones too). Prints one line when a slice is complete.
bool computeReachBetweenFrames(ReachView& reach, const SceneState& scene, double milliseconds);

// Sets the arm's target at the centre of cell (col, row) of the shown slice and prints
// "Target N set to slice cell (col, row) at (x, y, z) cm: reached in P passes" (or "not reached,
// error E cm"); false when there is no such solved cell. The arm's solve gives way, and live
// tracking follows the target.
bool pickReachCell(const ReachView& reach, SolveDriver& solves, int col, int row);
// A left click (no drag) at window pixel (x, y) of the 3-D view: when the pointer's ray meets a
// solved cell of the shown slice, sets the arm's target at the cell's centre, prints a line and
// returns true.
bool clickReachCell(const ReachView& reach, SolveDriver& solves, const Projection& view, int x,
                    int y);

// The tab's contents (inside an ImGui window).
void drawReachTab(ReachView& reach, SolveDriver& solves);
// The heat map in the world frame (the current modelview), GL state left as found.
void drawReachScene(ReachView& reach, const SceneState& scene);

} // namespace tolvane::studio
