// SPDX-License-Identifier: Apache-2.0
// Reachability slice: a square of a plane through an arm's workspace, sampled on a grid of cells,
// each cell's centre solved by the CCD passes from the solver's own start pose (solveCcdPasses,
// the same passes solveArm runs) and recorded: reached and in how many passes, or not reached and
// the error left. A slice is computed a budget of cells at a time, so that a window can spread it
// over its frames, and keeps its cells until what it samples changes.
// Points are in the arm's base frame, lengths in cm.
#pragma once

#include <cstddef>
#include <vector>

#include "kinematics/arm_geometry.hpp"
#include "kinematics/matrix4f.hpp"

namespace tolvane {

// The plane a slice lies in (arm base frame).
enum class SlicePlane {
    horizontal, // z = height, centred on the base's z axis; columns along +x, rows along +y
    vertical,   // upright, centred at the shoulder's height over (centreX, centreY) (the base's
                // z axis unless it faces a view); columns along the horizontal direction
                // (dirX, dirY), rows along +z
};

constexpr int kSliceDefaultGrid = 64; // cells along each side unless asked otherwise
constexpr int kSliceMaxGrid = 1024;   // the finest grid: 1024 x 1024 cells
constexpr float kSliceMaxSize = 1e5f; // the largest side of a slice, cm
// Cells to solve between two frames of a window: a few milliseconds even where every cell runs
// all 201 passes (docs/benchmarks.md).
constexpr int kSliceCellsPerFrame = 128;

// What a slice samples. Two slices with equal setups have the same cells: the setup is the cache
// key (arm, plane, square, grid and link lengths).
struct SliceSetup {
    int arm = 1;                               // 1 or 2
    SlicePlane plane = SlicePlane::horizontal; // which plane
    float height = 50;                         // horizontal: the plane's z, cm
    float dirX = 1, dirY = 0;                  // vertical: unit horizontal column direction
    float centreX = 0, centreY = 0;            // vertical: the square's centre, horizontally
    float size = 200;                          // side of the square, cm
    int grid = kSliceDefaultGrid;              // cells along each side
    float lengths[4] = {kLinkLengths[0], kLinkLengths[1], kLinkLengths[2],
                        kLinkLengths[3]}; // L0..L3 the cells are solved with, cm
};

// True when the two setups sample the same cells (every field equal).
bool operator==(const SliceSetup& a, const SliceSetup& b);
// True when the two setups differ in any field.
bool operator!=(const SliceSetup& a, const SliceSetup& b);

// A horizontal slice of arm 1 or 2, whose model is `model`, at the height of `point` (arm base
// frame, cm), with the model's link lengths; a point not finite in every coordinate gives a setup
// sliceSetupError refuses.
SliceSetup horizontalSlice(const ArmModel& model, int arm, const Vec3f& point, float size,
                           int grid);
// A vertical slice of arm 1 or 2, whose model is `model`, through its base's z axis and `point`
// (arm base frame, cm): its columns run along the horizontal direction to the point (+x when the
// point is on the axis), with the model's link lengths; a point not finite in every coordinate
// gives a setup sliceSetupError refuses.
SliceSetup verticalSlice(const ArmModel& model, int arm, const Vec3f& point, float size, int grid);
// A vertical slice of arm 1 or 2 through `point` (arm base frame, cm) square to the horizontal
// direction a view looks along: its columns run along (rightX, rightY), the view's right (made
// of unit length; refused when it has none), centred over the point at the shoulder's height.
SliceSetup facingSlice(const ArmModel& model, int arm, const Vec3f& point, float rightX,
                       float rightY, float size, int grid);
// Why a setup cannot be sampled, or nullptr when it can: arm 1 or 2, grid 1 to kSliceMaxGrid, size
// finite and in (0, kSliceMaxSize], height, centre and lengths finite, (dirX, dirY) of unit
// length.
const char* sliceSetupError(const SliceSetup& setup);
// The centre of cell (col, row) of the setup's square (arm base frame, cm); col and row count from
// 0 at the square's low u and v (-x, -y for a horizontal slice; away from the direction and down
// for a vertical one).
Vec3f sliceCellCentre(const SliceSetup& setup, int col, int row);

// One cell's outcome.
struct SliceCell {
    float error = 0;      // distance from the wrist centre to the cell's centre at the end, cm
    short passes = 0;     // passes counted (0 to 201)
    bool reached = false; // within 0.1 cm
    bool solved = false;  // computed yet
};

// An 8-bit sRGB colour.
struct SliceColour {
    unsigned char r = 0, g = 0, b = 0;
};

// The slice legend, shared by the pictures of a slice: a reached cell is green, brighter the
// fewer passes it took, from (0, 230, 0) at 0 passes to (0, 80, 0) at 201 (linear in the passes);
// a cell not reached runs from yellow (255, 220, 0) for an error of 0.1 cm to dark red (120, 0, 0)
// for 100 cm or more (linear in the error's logarithm); a cell not solved yet is grey (64, 64,
// 64).
SliceColour sliceCellColour(const SliceCell& cell);

// A slice in progress or complete; empty until configured.
class ReachSlice {
  public:
    // Samples `setup` from now on: a setup equal to the current one keeps the cells solved so far,
    // any other starts over with none solved. An invalid setup (sliceSetupError) is refused: false,
    // and the slice stays as it was.
    bool configure(const SliceSetup& setup);
    // Solves up to `budget` more cells, row by row from row 0; true once every cell is solved
    // (also when nothing is configured, as there is nothing to solve).
    bool compute(int budget);
    // True once every cell of the configured setup is solved.
    bool complete() const { return next_ == cellCount(); }
    // Cells solved so far.
    int solvedCells() const { return next_; }
    // Cells of the configured setup (grid x grid; 0 before the first configure).
    int cellCount() const { return static_cast<int>(cells_.size()); }
    // Solved share of the cells, 0 to 1 (1 when there are none).
    float progress() const;
    // True once a setup has been configured.
    bool configured() const { return configured_; }
    // The configured setup.
    const SliceSetup& setup() const { return setup_; }
    // Cell (col, row), both 0 to grid - 1.
    const SliceCell& cell(int col, int row) const { return cells_[index(col, row)]; }
    // The centre of cell (col, row) (arm base frame, cm).
    Vec3f cellCentre(int col, int row) const { return sliceCellCentre(setup_, col, row); }
    // The cell that point p (arm base frame, cm) falls in, p taken along the plane (its distance
    // from the plane is ignored); false when it lies outside the square or nothing is configured.
    bool cellAt(const Vec3f& p, int& col, int& row) const;

  private:
    std::size_t index(int col, int row) const {
        return std::size_t(row) * std::size_t(setup_.grid) + std::size_t(col);
    }

    SliceSetup setup_;
    bool configured_ = false;
    std::vector<SliceCell> cells_;
    int next_ = 0; // cells solved, in row-major order
};

} // namespace tolvane
