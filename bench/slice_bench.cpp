// SPDX-License-Identifier: Apache-2.0
// The reachability slice's cost, in this thread's CPU time, so that time spent in other
// processes on a loaded machine is not counted.
#include "bench/slice_bench.hpp"

#include <ctime>

#include "app/arm_solves.hpp"
#include "app/scene_state.hpp"
#include "kinematics/reach_slice.hpp"

namespace tolvane::bench {

namespace {

// Times reachability slices step by step and keeps the cheapest run of each. measureSlices picks
// the setups, measure repeats each one through measureOnce, and measureOnce calls compute until it
// reports the slice done, reading threadMs around each call. Seconds and nanoseconds both become
// milliseconds: 2 s and 500000 ns give 2000.5.
double threadMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

SliceFigures measureOnce(const SliceSetup& setup) {
    ReachSlice slice;
    slice.configure(setup);
    SliceFigures f;
    for (bool done = false; !done;) {
        const double start = threadMs();
        done = slice.compute(kSliceCellsPerFrame);
        const double ms = threadMs() - start;
        f.totalMs += ms;
        f.longestMs = ms > f.longestMs ? ms : f.longestMs;
        ++f.calls;
    }
    // Counted after the timed loop, so reading the cells adds nothing to the times.
    for (int row = 0; row < setup.grid; ++row) {
        for (int col = 0; col < setup.grid; ++col) {
            f.reached += slice.cell(col, row).reached ? 1 : 0;
        }
    }
    return f;
}

SliceFigures measure(const SliceSetup& setup) {
    SliceFigures best = measureOnce(setup);
    for (int run = 0; run < 2; ++run) {
        const SliceFigures f = measureOnce(setup);
        // The whole run is kept, so longestMs belongs to the run with the least total: 30 ms with
        // longest 2, then 28 ms with longest 3, give 28 and 3.
        best = f.totalMs < best.totalMs ? f : best;
    }
    return best;
}

} // namespace

SliceSet measureSlices() {
    resetSceneState();
    const Vec3f target = scene.arm1Target;
    SliceSet set;
    set.horizontal = measure(horizontalSlice(1, target, 200, kSliceDefaultGrid));
    set.vertical = measure(verticalSlice(1, target, 200, kSliceDefaultGrid));
    set.hardest = measure(horizontalSlice(1, Vec3f{0, 0, 124}, 40, kSliceDefaultGrid));
    return set;
}

} // namespace tolvane::bench
