// SPDX-License-Identifier: Apache-2.0
// The reachability slice: each cell holds what the viewer's own solve of the cell's centre gives,
// the square lies where its setup puts it, budgeted computing gives the same cells as computing at
// once, the cells stay until the cache key changes, and invalid setups are refused.
#include "kinematics/reach_slice.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "app/arm_solves.hpp"
#include "app/scene_state.hpp"
#include "kinematics/ccd_solver.hpp"
#include "kinematics/forward_kinematics.hpp"

namespace tolvane {
namespace {

// The tests here share one global scene, kinematics state and solver, so the fixture resets these
// around each test. A test builds a setup with horizontalSlice or verticalSlice, passes it to
// configure, lets compute fill the cells within a budget, and reads them back by column and row.
// The reference for a cell is solveDirectly, which runs the viewer's solver through the global
// scene and measures how far the wrist ends from the target. Setups copy the scene's link lengths
// when built, so a length must be changed before the setup that is to use it.
class ReachSliceTest : public testing::Test {
  protected:
    void SetUp() override {
        resetSceneState();
        resetKinematicsState();
        // An empty set replaces hooks that an earlier test in the same process may have installed.
        setSolverHooks({});
    }
    void TearDown() override {
        resetSceneState();
        resetKinematicsState();
    }

    // The passes and the error of the viewer's solve of `target` for the arm (not animated).
    static void solveDirectly(int arm, const Vec3f& target, int& passes, double& error) {
        (arm == 2 ? scene.arm2Target : scene.arm1Target) = target;
        // The solve has to come first: the pass count and the wrist position read below are those
        // the latest solve left in global state.
        solveArm(arm, 0);
        passes = lastSolvePasses();
        const Vec4f& w = kinematics.wristBase;
        const float dx = target.x - w.x, dy = target.y - w.y, dz = target.z - w.z;
        // The sum is float, so std::sqrt returns float and the assignment only widens it. Callers
        // can cast back to float without loss and compare with exact equality.
        error = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
};

TEST_F(ReachSliceTest, KnownTargetsAtCellCentresGiveTheirKnownOutcomes) {
    // Three cells a side put a cell centre on the square's centre and on both edges' middles.
    struct Case {
        SliceSetup setup;
        int col, row;
        Vec3f centre;
        bool reached;
        int passes;   // -1: not pinned
        double error; // -1: below 0.1
    };
    // Only the z of the through point matters to a horizontal slice. The square is centred on the
    // z axis, and 126 / 3 gives cells 42 wide.
    const SliceSetup flat = horizontalSlice(1, Vec3f{0, 0, 50}, 126, 3);   // x, y in -42, 0, 42
    // A vertical square is centred at height 31.5 whatever the z of the through point, so row 2
    // lies at 31.5 + 200 = 231.5.
    const SliceSetup upright = verticalSlice(2, Vec3f{5, 0, 0}, 600, 3);   // x -200, 0, 200
    const SliceSetup turned = verticalSlice(1, Vec3f{0, -3, 0}, 190, 3);   // along -y
    const SliceSetup top = horizontalSlice(1, Vec3f{7, 7, 126.5f}, 10, 1); // one cell
    // The upright wrist centre at 126.5 is 95 above the shoulder at 31.5. A target 200 from the
    // shoulder therefore leaves an error of 200 - 95 = 105, level with it or straight above.
    const Case cases[] = {
        {flat, 2, 1, {42, 0, 50}, true, 2, -1},            // the start-up target
        {flat, 0, 1, {-42, 0, 50}, true, -1, -1},          // behind the base
        {upright, 2, 1, {200, 0, 31.5f}, false, 201, 105}, // far out, level with the shoulder
        {upright, 1, 2, {0, 0, 231.5f}, false, 201, 105},  // far above the shoulder
        {turned, 2, 1, {0, -63.333f, 31.5f}, true, -1, -1},
        {top, 0, 0, {0, 0, 126.5f}, true, 0, -1}, // the upright wrist centre: no pass
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.centre.x << " " << c.centre.y << " " << c.centre.z);
        ReachSlice slice;
        ASSERT_TRUE(slice.configure(c.setup));
        // A budget of the whole cell count finishes in one call, and true means that no cell is
        // left.
        EXPECT_TRUE(slice.compute(slice.cellCount()));
        const Vec3f p = slice.cellCentre(c.col, c.row);
        EXPECT_NEAR(p.x, c.centre.x, 1e-3);
        EXPECT_NEAR(p.y, c.centre.y, 1e-3);
        EXPECT_NEAR(p.z, c.centre.z, 1e-3);
        const SliceCell& cell = slice.cell(c.col, c.row);
        EXPECT_TRUE(cell.solved);
        EXPECT_EQ(cell.reached, c.reached);
        if (c.passes >= 0) {
            EXPECT_EQ(cell.passes, c.passes);
        }
        if (c.error >= 0) {
            EXPECT_NEAR(cell.error, c.error, 1e-3);
        } else {
            EXPECT_LT(cell.error, 0.1f);
        }
    }
}

TEST_F(ReachSliceTest, EveryCellHoldsTheViewersSolveOfItsCentre) {
    for (const SliceSetup& setup : {horizontalSlice(1, Vec3f{0, 0, 80}, 220, 12),
                                    verticalSlice(2, Vec3f{-30, 40, 0}, 220, 12),
                                    horizontalSlice(2, Vec3f{0, 0, 121}, 60, 9)}) {
        ReachSlice slice;
        ASSERT_TRUE(slice.configure(setup));
        // The slice is filled before the first direct solve moves the global target and arm, so
        // the loops below read stored results only.
        slice.compute(slice.cellCount());
        int reached = 0;
        for (int row = 0; row < setup.grid; ++row) {
            for (int col = 0; col < setup.grid; ++col) {
                SCOPED_TRACE(testing::Message() << "cell " << col << ", " << row);
                // The target is the centre the slice itself reports. One recomputed from size and
                // grid could differ by a rounding step and change the passes or the error.
                const Vec3f p = slice.cellCentre(col, row);
                int passes = 0;
                double error = 0;
                solveDirectly(setup.arm, p, passes, error);
                const SliceCell& cell = slice.cell(col, row);
                ASSERT_EQ(cell.passes, passes);
                ASSERT_EQ(cell.error, static_cast<float>(error));
                ASSERT_EQ(cell.reached, error < 0.1f);
                reached += cell.reached ? 1 : 0;
            }
        }
        // Each slice holds both outcomes.
        EXPECT_GT(reached, 0);
        // In the last slice the corner centres lie 30 - 60 / 9 / 2 = 26.67 out in x and y and 89.5
        // above the shoulder. That is about 97.1 away, past the reach of 95.
        EXPECT_LT(reached, setup.grid * setup.grid);
    }
}

TEST_F(ReachSliceTest, TheSquareLiesInItsPlaneAndPointsMapBackToTheirCells) {
    // The direction is the through point's x and y scaled to unit length: (30, 40) has length 50,
    // which gives (0.6, 0.8).
    const SliceSetup vertical = verticalSlice(1, Vec3f{30, 40, 7}, 100, 10);
    EXPECT_FLOAT_EQ(vertical.dirX, 0.6f);
    EXPECT_FLOAT_EQ(vertical.dirY, 0.8f);
    EXPECT_EQ(verticalSlice(1, Vec3f{0, 0, 7}, 100, 10).dirX, 1.0f); // on the axis: along +x
    for (const SliceSetup& setup : {vertical, horizontalSlice(2, Vec3f{1, 2, -20}, 50, 5)}) {
        ReachSlice slice;
        ASSERT_TRUE(slice.configure(setup));
        // Cell centres step by size / grid from the square's centre.
        const Vec3f a = slice.cellCentre(0, 0),
                    b = slice.cellCentre(setup.grid - 1, setup.grid - 1);
        // Distance from the square's centre to the outermost cell centre: 50 - 5 = 45 for the
        // vertical setup, 25 - 5 = 20 for the horizontal one.
        const double half = setup.size / 2 - setup.size / setup.grid / 2;
        if (setup.plane == SlicePlane::horizontal) {
            EXPECT_FLOAT_EQ(a.x, -half);
            EXPECT_FLOAT_EQ(b.y, half);
            EXPECT_FLOAT_EQ(a.z, -20);
        } else {
            EXPECT_NEAR(a.x, -half * 0.6, 1e-4);
            EXPECT_NEAR(a.y, -half * 0.8, 1e-4);
            EXPECT_NEAR(a.z, 31.5 - half, 1e-4);
            EXPECT_NEAR(b.z, 31.5 + half, 1e-4);
        }
        for (int row = 0; row < setup.grid; ++row) {
            for (int col = 0; col < setup.grid; ++col) {
                // Starting at -1, which is no cell, exposes a cellAt that returns true without
                // setting its outputs.
                int c = -1, r = -1;
                ASSERT_TRUE(slice.cellAt(slice.cellCentre(col, row), c, r));
                EXPECT_EQ(c, col);
                EXPECT_EQ(r, row);
            }
        }
        int c = 0, r = 0;
        // Tripling x and y keeps the point in the plane but takes it off the square: 45 becomes
        // 135 along the vertical square, whose half side is 50, and 20 becomes 60 against a half
        // side of 25.
        const Vec3f beyond = slice.cellCentre(setup.grid - 1, 0);
        EXPECT_FALSE(slice.cellAt(Vec3f{beyond.x * 3, beyond.y * 3, beyond.z}, c, r));
        // NaN makes every ordered comparison false, so a range check that only rejects values
        // found outside would let it through.
        EXPECT_FALSE(slice.cellAt(Vec3f{NAN, 0, 0}, c, r));
    }
    // A slice that was never configured has no cells, so no point may map to one.
    ReachSlice empty;
    int c = 0, r = 0;
    EXPECT_FALSE(empty.cellAt(Vec3f{}, c, r));
}

TEST_F(ReachSliceTest, AFacingSliceStandsOverItsPointSquareToTheView) {
    // The view's right (3, -4): the square's columns run along (0.6, -0.8), over (42, 10).
    const SliceSetup facing = facingSlice(1, Vec3f{42, 10, 50}, 3, -4, 100, 10);
    ASSERT_EQ(sliceSetupError(facing), nullptr);
    EXPECT_FLOAT_EQ(facing.dirX, 0.6f);
    EXPECT_FLOAT_EQ(facing.dirY, -0.8f);
    ReachSlice slice;
    ASSERT_TRUE(slice.configure(facing));
    const double half = facing.size / 2 - facing.size / facing.grid / 2;
    const Vec3f a = slice.cellCentre(0, 0), b = slice.cellCentre(facing.grid - 1, 0);
    EXPECT_NEAR(a.x, 42 - half * 0.6, 1e-4);
    EXPECT_NEAR(a.y, 10 + half * 0.8, 1e-4);
    EXPECT_NEAR(b.x, 42 + half * 0.6, 1e-4);
    EXPECT_NEAR(a.z, 31.5 - half, 1e-4);
    // The point itself lies in the square's middle, and every cell maps back to itself.
    int c = -1, r = -1;
    ASSERT_TRUE(slice.cellAt(Vec3f{42, 10, 31.5f}, c, r));
    EXPECT_EQ(c, facing.grid / 2);
    for (int col = 0; col < facing.grid; ++col) {
        ASSERT_TRUE(slice.cellAt(slice.cellCentre(col, 3), c, r));
        EXPECT_EQ(c, col);
        EXPECT_EQ(r, 3);
    }
    // A point off the plane's square is in no cell; a view with no direction gives no slice.
    EXPECT_FALSE(slice.cellAt(Vec3f{42 + 300 * 0.6f, 10 - 300 * 0.8f, 50}, c, r));
    EXPECT_NE(sliceSetupError(facingSlice(1, Vec3f{42, 10, 50}, 0, 0, 100, 10)), nullptr);
    EXPECT_NE(sliceSetupError(facingSlice(1, Vec3f{NAN, 10, 50}, 1, 0, 100, 10)), nullptr);
    // The centre belongs to the setup: the same plane through the base is another slice.
    SliceSetup throughBase = facing;
    throughBase.centreX = throughBase.centreY = 0;
    EXPECT_NE(facing, throughBase);
}

TEST_F(ReachSliceTest, BudgetedComputingGivesTheSameCellsAsComputingAtOnce) {
    const SliceSetup setup = verticalSlice(1, Vec3f{42, 0, 50}, 210, 16);
    ReachSlice whole, budgeted;
    whole.configure(setup);
    EXPECT_TRUE(whole.compute(setup.grid * setup.grid));
    budgeted.configure(setup);
    // A budget of zero solves nothing and reports the slice as incomplete.
    EXPECT_FALSE(budgeted.compute(0));
    EXPECT_EQ(budgeted.solvedCells(), 0);
    int calls = 0;
    // The body runs only after calls that leave cells over. 36 calls solve 252 of the 256 cells,
    // and the 37th returns true and ends the loop uncounted.
    while (!budgeted.compute(7)) {
        ++calls;
        EXPECT_EQ(budgeted.solvedCells(), 7 * calls);
        EXPECT_FLOAT_EQ(budgeted.progress(), 7.0f * calls / 256);
        // Cell (0, 0) is solved by the first call and (15, 15) by none but the last, so a partly
        // filled slice has to tell solved cells from unsolved ones.
        EXPECT_TRUE(budgeted.cell(0, 0).solved);
        EXPECT_FALSE(budgeted.cell(15, 15).solved);
    }
    EXPECT_EQ(calls, 256 / 7); // the last call solves the remaining 4
    EXPECT_FLOAT_EQ(budgeted.progress(), 1.0f);
    for (int row = 0; row < setup.grid; ++row) {
        for (int col = 0; col < setup.grid; ++col) {
            const SliceCell &a = whole.cell(col, row), &b = budgeted.cell(col, row);
            ASSERT_TRUE(a.passes == b.passes && a.error == b.error && a.reached == b.reached);
        }
    }
    EXPECT_TRUE(budgeted.compute(100)); // nothing left: still complete
}

TEST_F(ReachSliceTest, CellsStayUntilTheArmThePlaneTheGridOrTheLinkLengthsChange) {
    const SliceSetup setup = horizontalSlice(1, Vec3f{42, 0, 50}, 200, 8);
    ReachSlice slice;
    ASSERT_TRUE(slice.configure(setup));
    // 20 of the 64 cells is neither none nor all, so the count tells kept cells from dropped and
    // from recomputed ones.
    slice.compute(20);
    ASSERT_TRUE(slice.configure(setup)); // the same key: kept
    EXPECT_EQ(slice.solvedCells(), 20);
    // Another target at the same height gives the same horizontal plane.
    ASSERT_TRUE(slice.configure(horizontalSlice(1, Vec3f{-10, 5, 50}, 200, 8)));
    EXPECT_EQ(slice.solvedCells(), 20);

    // Each copy differs from the base setup in one field, so a count that fails to drop to zero
    // points at the field the key ignores.
    SliceSetup arm = setup, plane = setup, height = setup, grid = setup, size = setup, link = setup;
    arm.arm = 2;
    plane.plane = SlicePlane::vertical;
    height.height = 51;
    grid.grid = 9;
    size.size = 190;
    link.lengths[2] = 55;
    for (const SliceSetup& other : {arm, plane, height, grid, size, link}) {
        // Going back to the base setup first compares each variant with it and not with the
        // variant before, and gives it 20 cells to lose.
        ASSERT_TRUE(slice.configure(setup));
        slice.compute(20);
        ASSERT_TRUE(slice.configure(other));
        EXPECT_EQ(slice.solvedCells(), 0);
        EXPECT_EQ(slice.cellCount(), other.grid * other.grid);
    }
    // The link lengths are taken from the scene and the cells solved with them.
    scene.linkLengths[2] = 60;
    const SliceSetup longer = horizontalSlice(1, Vec3f{0, 0, 50}, 250, 5);
    EXPECT_EQ(longer.lengths[2], 60.0f);
    ASSERT_TRUE(slice.configure(longer));
    slice.compute(25);
    int passes = 0;
    double error = 0;
    // Cells are 250 / 5 = 50 wide, so this centre is (100, 0, 50), about 101.7 from the shoulder.
    // That is past the 95 of the start-up lengths, where the link length shows in the error.
    solveDirectly(1, slice.cellCentre(4, 2), passes, error);
    EXPECT_EQ(slice.cell(4, 2).passes, passes);
    EXPECT_EQ(slice.cell(4, 2).error, static_cast<float>(error));
}

TEST_F(ReachSliceTest, InvalidSetupsAreRefusedAndLeaveTheSliceAsItWas) {
    const SliceSetup good = horizontalSlice(1, Vec3f{0, 0, 50}, 100, 4);
    ReachSlice slice;
    ASSERT_TRUE(slice.configure(good));
    slice.compute(5);
    const float inf = std::numeric_limits<float>::infinity();
    SliceSetup bad[12];
    for (SliceSetup& s : bad) {
        s = good;
    }
    bad[0].arm = 3;
    bad[1].grid = 0;
    bad[2].grid = kSliceMaxGrid + 1;
    bad[3].size = 0;
    bad[4].size = NAN;
    bad[5].size = 2 * kSliceMaxSize;
    bad[6].height = inf;
    bad[7] = verticalSlice(1, Vec3f{inf, 0, 0}, 100, 4);
    bad[8].lengths[1] = NAN;
    // A plane through a point that is not a finite place is no plane to sample.
    bad[9] = horizontalSlice(1, Vec3f{0, 0, inf}, 100, 4);
    bad[10] = horizontalSlice(1, Vec3f{NAN, 0, 50}, 100, 4);
    bad[11] = verticalSlice(1, Vec3f{10, 0, -inf}, 100, 4);
    for (const SliceSetup& s : bad) {
        EXPECT_NE(sliceSetupError(s), nullptr);
        EXPECT_FALSE(slice.configure(s));
        EXPECT_EQ(slice.setup(), good);
        EXPECT_EQ(slice.solvedCells(), 5);
    }
    EXPECT_EQ(sliceSetupError(good), nullptr);
    SliceSetup finest = good;
    finest.grid = kSliceMaxGrid;
    EXPECT_EQ(sliceSetupError(finest), nullptr);
}

TEST_F(ReachSliceTest, TheLegendColoursEachOutcome) {
    struct Case {
        // The initialisers below give error, passes, reached and solved, in that order.
        SliceCell cell;
        SliceColour colour;
    };
    // Reached cells darken from green 230 at 0 passes to 80 at 201. Missed ones run from yellow at
    // 0.1 to dark red at 100 over three decades, and larger errors and NaN take the dark end. An
    // error of 1 is one decade in: red 255 - 135 / 3 = 210, green 220 - 220 / 3 = 147 rounded.
    const Case cases[] = {
        {{0.0f, 0, true, true}, {0, 230, 0}},
        {{0.05f, 201, true, true}, {0, 80, 0}},
        {{0.1f, 201, false, true}, {255, 220, 0}},
        {{100.0f, 201, false, true}, {120, 0, 0}},
        {{1e6f, 201, false, true}, {120, 0, 0}},
        {{1.0f, 201, false, true}, {210, 147, 0}}, // a third of the way on the log scale
        {{NAN, 201, false, true}, {120, 0, 0}},
        {{0, 0, false, false}, {64, 64, 64}},
    };
    for (const Case& c : cases) {
        const SliceColour got = sliceCellColour(c.cell);
        EXPECT_EQ(got.r, c.colour.r) << c.cell.error;
        EXPECT_EQ(got.g, c.colour.g) << c.cell.error;
        EXPECT_EQ(got.b, c.colour.b) << c.cell.error;
    }
}

} // namespace
} // namespace tolvane
