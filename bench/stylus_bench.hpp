// SPDX-License-Identifier: Apache-2.0
// One frame's work of two live styluses: two virtual game controllers through SDL2, polled and
// mapped into their workspaces at each device's hlBeginFrame.
#pragma once

#include <benchmark/benchmark.h>

namespace tolvane::bench {

// Benchmark case: both styluses' frames, per iteration.
void StylusFrameTwoControllers(benchmark::State& state);

} // namespace tolvane::bench
