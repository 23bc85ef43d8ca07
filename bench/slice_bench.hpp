// SPDX-License-Identifier: Apache-2.0
// The reachability slice's cost: a 64 x 64 slice computed a frame's budget of cells at a time
// (kSliceCellsPerFrame), its total CPU time and its longest single call.
#pragma once

namespace tolvane::bench {

// One slice's figures: CPU time of this thread, ms.
struct SliceFigures {
    double totalMs = 0;   // every cell, summed over the calls
    double longestMs = 0; // the longest budgeted call
    int calls = 0;        // budgeted calls
    int reached = 0;      // cells reached
};

// The slices measured: the horizontal one at the start-up target's height (z = 50, 200 cm a
// side), the vertical one through it, and the hardest found, 40 cm a side just below the upright
// wrist centre (z = 124), where nearly every cell runs all 201 passes. Each is computed three
// times from scratch; the run with the smallest total counts.
struct SliceSet {
    SliceFigures horizontal, vertical, hardest;
};

SliceSet measureSlices();

} // namespace tolvane::bench
