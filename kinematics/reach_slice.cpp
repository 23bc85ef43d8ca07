// SPDX-License-Identifier: Apache-2.0
// Reachability slice: the square's geometry, the cache key and the budgeted solving of its cells.
#include "kinematics/reach_slice.hpp"

#include <cmath>
#include <cstring>

#include "kinematics/ccd_solver.hpp"

namespace tolvane {

namespace {

// Fills in what the three slice builders share. The lengths are copied into the setup so that they
// count in operator==: a changed link makes configure start the slice afresh.
SliceSetup baseSetup(const ArmModel& model, int arm, float size, int grid) {
    SliceSetup setup;
    setup.arm = arm;
    setup.size = size;
    setup.grid = grid;
    for (int i = 0; i < 4; ++i) {
        setup.lengths[i] = model.lengths[i];
    }
    return setup;
}

bool finitePoint(const Vec3f& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The offset of cell `i`'s centre from the square's centre, along one side, cm.
double offsetOf(const SliceSetup& setup, int i) {
    // With size 100 and grid 4, cell 0 lies at (0.125 - 0.5) * 100 = -37.5 and cell 3 at +37.5.
    return ((i + 0.5) / setup.grid - 0.5) * setup.size;
}

// Where point p lies along the square: u along the columns, v along the rows, from its centre.
void planeCoordinates(const SliceSetup& setup, const Vec3f& p, double& u, double& v) {
    if (setup.plane == SlicePlane::horizontal) {
        u = p.x;
        v = p.y;
    } else {
        // Projects p onto the column direction, which has unit length; p's distance from the plane
        // is dropped. Rows are measured from the height L0, as in sliceCellCentre.
        u = (double(p.x) - setup.centreX) * setup.dirX + (double(p.y) - setup.centreY) * setup.dirY;
        v = double(p.z) - setup.lengths[0];
    }
}

// The cell along one side that coordinate w falls in, or -1 outside the square.
int cellAlong(const SliceSetup& setup, double w) {
    // The inverse of offsetOf: with size 100 and grid 4, w = -37.5 gives t = 0.5, which truncates
    // to cell 0.
    const double t = (w / setup.size + 0.5) * setup.grid;
    // The negated test also catches NaN, which must not reach the cast to int. The lower edge
    // belongs to cell 0, while the upper edge (t = grid) is outside.
    if (!(t >= 0.0) || t >= setup.grid) {
        return -1;
    }
    return static_cast<int>(t);
}

} // namespace

bool operator==(const SliceSetup& a, const SliceSetup& b) {
    // A setup holding a NaN in a float compared with == equals nothing, not even itself. The
    // lengths are compared as bytes, so +0 and -0 count as different, which costs only a fresh
    // solve.
    return a.arm == b.arm && a.plane == b.plane && a.height == b.height && a.dirX == b.dirX &&
           a.dirY == b.dirY && a.centreX == b.centreX && a.centreY == b.centreY &&
           a.size == b.size && a.grid == b.grid &&
           std::memcmp(a.lengths, b.lengths, sizeof a.lengths) == 0;
}

bool operator!=(const SliceSetup& a, const SliceSetup& b) {
    return !(a == b);
}

SliceSetup horizontalSlice(const ArmModel& model, int arm, const Vec3f& point, float size,
                           int grid) {
    SliceSetup setup = baseSetup(model, arm, size, grid);
    setup.plane = SlicePlane::horizontal;
    // Only z places the plane, but a non-finite x or y spoils the height too, so that a bad point
    // is refused as a whole.
    setup.height = finitePoint(point) ? point.z : NAN; // NaN: refused by sliceSetupError
    return setup;
}

SliceSetup verticalSlice(const ArmModel& model, int arm, const Vec3f& point, float size, int grid) {
    SliceSetup setup = baseSetup(model, arm, size, grid);
    setup.plane = SlicePlane::vertical;
    // The columns run from the base axis towards the point: x = 3, y = 4 gives r = 5 and the
    // direction (0.6, 0.8).
    const double r = std::hypot(double(point.x), double(point.y));
    if (!finitePoint(point)) {
        setup.dirX = setup.dirY = NAN; // refused by sliceSetupError
    } else if (r > 0.0 && std::isfinite(r)) {
        setup.dirX = static_cast<float>(point.x / r);
        setup.dirY = static_cast<float>(point.y / r);
    } // else on the axis: the columns run along +x
    return setup;
}

// The square is centred on the point's x and y and its columns follow the given right direction.
// The point's z only has to be finite, since the rows stay centred on L0. A zero direction is
// refused here, where verticalSlice falls back to +x.
SliceSetup facingSlice(const ArmModel& model, int arm, const Vec3f& point, float rightX,
                       float rightY, float size, int grid) {
    SliceSetup setup = baseSetup(model, arm, size, grid);
    setup.plane = SlicePlane::vertical;
    const double r = std::hypot(double(rightX), double(rightY));
    if (!finitePoint(point) || !(r > 0.0) || !std::isfinite(r)) {
        setup.dirX = setup.dirY = NAN; // refused by sliceSetupError
        return setup;
    }
    setup.dirX = static_cast<float>(rightX / r);
    setup.dirY = static_cast<float>(rightY / r);
    setup.centreX = point.x;
    setup.centreY = point.y;
    return setup;
}

// Gives the message of the first rule broken, or nullptr for a usable setup. The cell arithmetic
// divides by grid and size without checks of its own, so configure lets no setup in before this
// passes.
const char* sliceSetupError(const SliceSetup& setup) {
    if (setup.arm != 1 && setup.arm != 2) {
        return "the arm must be 1 or 2";
    }
    if (setup.grid < 1 || setup.grid > kSliceMaxGrid) {
        return "the grid must be 1 to 1024 cells a side";
    }
    // Written as a negation so that a NaN size is refused as well.
    if (!(setup.size > 0.0f) || setup.size > kSliceMaxSize) {
        return "the size must be above 0 and at most 100000 cm";
    }
    if (!std::isfinite(setup.height)) {
        return "the height must be a finite number";
    }
    if (!std::isfinite(setup.centreX) || !std::isfinite(setup.centreY)) {
        return "the plane's centre must be finite";
    }
    // The tolerance leaves room for the rounding of the components to float. A NaN direction set
    // by the builders makes norm NaN, fails the comparison and is refused here.
    const double norm = double(setup.dirX) * setup.dirX + double(setup.dirY) * setup.dirY;
    if (!(std::fabs(norm - 1.0) < 1e-4)) {
        return "the plane's direction must be a finite horizontal direction";
    }
    for (float length : setup.lengths) {
        if (!std::isfinite(length)) {
            return "the link lengths must be finite";
        }
    }
    return nullptr;
}

Vec3f sliceCellCentre(const SliceSetup& setup, int col, int row) {
    const double u = offsetOf(setup, col), v = offsetOf(setup, row);
    if (setup.plane == SlicePlane::horizontal) {
        return Vec3f{static_cast<float>(u), static_cast<float>(v), setup.height};
    }
    return Vec3f{static_cast<float>(setup.centreX + u * setup.dirX),
                 static_cast<float>(setup.centreY + u * setup.dirY),
                 static_cast<float>(setup.lengths[0] + v)};
}

SliceColour sliceCellColour(const SliceCell& cell) {
    // There is no clamping here; t and s are held to 0..1 below, which keeps each channel within
    // 0..255.
    auto byte = [](double v) { return static_cast<unsigned char>(std::lround(v)); };
    if (!cell.solved) {
        return SliceColour{64, 64, 64};
    }
    if (cell.reached) {
        // Fewer passes give a brighter green: 230 at 0 passes, down to 80 at 201 or more.
        const double t = std::fmin(std::fmax(cell.passes / 201.0, 0.0), 1.0);
        return SliceColour{0, byte(230 - 150 * t), 0};
    }
    // 0 at 0.1 cm, 1 at 100 cm; a NaN error counts as the worst.
    const double t = std::log10(double(cell.error) / 0.1) / 3;
    // NaN fails both comparisons and ends at 1, and a zero error gives minus infinity and ends at
    // 0. An error of 1 cm gives s = 1/3, hence the colour (210, 147, 0).
    const double s = t >= 0 ? std::fmin(t, 1.0) : (t < 0 ? 0.0 : 1.0);
    return SliceColour{byte(255 - 135 * s), byte(220 * (1 - s)), 0};
}

bool ReachSlice::configure(const SliceSetup& setup) {
    // A refused setup leaves the current slice, its solved cells and its progress as they were.
    if (sliceSetupError(setup) != nullptr) {
        return false;
    }
    // Asking again for the same setup keeps the cells solved so far, so repeated calls do not
    // restart the work.
    if (configured_ && setup == setup_) {
        return true;
    }
    setup_ = setup;
    configured_ = true;
    // The cells and next_ are reset together, since compute takes the cells before next_ as done.
    cells_.assign(size_t(setup.grid) * size_t(setup.grid), SliceCell{});
    next_ = 0;
    return true;
}

// The budget counts cells, not time; zero or less solves nothing and just reports whether the
// slice is complete. next_ persists between calls, so each call resumes where the last one
// stopped.
bool ReachSlice::compute(int budget) {
    const int total = cellCount();
    // The lengths come from the setup, so a slice spread over many calls is solved for one set of
    // links.
    const ArmModel model = withLengths(armModel(setup_.arm), setup_.lengths);
    for (; budget > 0 && next_ < total; --budget, ++next_) {
        // Cells are solved row by row: with grid 4, next_ = 6 is column 2 of row 1.
        const int col = next_ % setup_.grid, row = next_ / setup_.grid;
        const CcdOutcome outcome = solveCcdPasses(model, cellCentre(col, row));
        SliceCell& c = cells_[size_t(next_)];
        c.error = static_cast<float>(outcome.error);
        c.passes = static_cast<short>(outcome.passes);
        c.reached = outcome.reached;
        c.solved = true;
    }
    return complete();
}

float ReachSlice::progress() const {
    const int total = cellCount();
    // An empty slice counts as finished, which also avoids 0 / 0.
    return total == 0 ? 1.0f : float(next_) / float(total);
}

bool ReachSlice::cellAt(const Vec3f& p, int& col, int& row) const {
    if (!configured_) {
        return false;
    }
    double u = 0, v = 0;
    planeCoordinates(setup_, p, u, v);
    // Both indices are checked before either is stored, so col and row keep their values when p is
    // outside the square.
    const int c = cellAlong(setup_, u), r = cellAlong(setup_, v);
    if (c < 0 || r < 0) {
        return false;
    }
    col = c;
    row = r;
    return true;
}

} // namespace tolvane
