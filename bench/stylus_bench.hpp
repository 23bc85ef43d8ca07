// SPDX-License-Identifier: Apache-2.0
// One frame's work of two live styluses, read and mapped into their workspaces at each device's
// hlBeginFrame: two virtual game controllers through SDL2, or a 3-D mouse through a scripted
// spacenavd's socket beside one virtual controller.
#pragma once

#include <benchmark/benchmark.h>

namespace tolvane::bench {

// Benchmark case: both styluses' frames, per iteration.
void StylusFrameTwoControllers(benchmark::State& state);
// Benchmark cases: the 3-D mouse's and the controller's frames, per iteration (manual time),
// with one motion event from the daemon before each frame (the cap held), or none.
void StylusFrameSpacemouseEvent(benchmark::State& state);
void StylusFrameSpacemouseIdle(benchmark::State& state);
// Benchmark case: the slowest of the 3-D mouse's and the controller's frames while the daemon
// floods the socket with 100,000 packets (one iteration, manual time).
void StylusFrameSpacemouseFlood(benchmark::State& state);

} // namespace tolvane::bench
