// SPDX-License-Identifier: Apache-2.0
// The studio's benchmark rows: a studio frame with its panels against the viewer's frame in the
// same 1280 x 800 window, and the CPU each executable uses while nothing moves.
#pragma once

namespace tolvane::bench {

// What the studio rows measure.
struct StudioFigures {
    double viewerFrameUs = 0; // display(), default scene
    double studioFrameUs = 0; // the studio's frame, default scene, every panel open
    double viewerIdleCpu = 0; // share of one core, tolvane with nothing moving
    double studioIdleCpu = 0; // share of one core, tolvane-studio with nothing moving
};

// Draws `frames` frames of each front end in a window of its own, then runs each executable
// alone for `idleSeconds` with nothing moving (from the build folder the benchmark came from).
StudioFigures measureStudio(long frames, double idleSeconds);

} // namespace tolvane::bench
