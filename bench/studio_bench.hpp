// SPDX-License-Identifier: Apache-2.0
// The studio's benchmark rows: a studio frame with its panels against the viewer's frame in the
// same 1280 x 800 window, the CPU each executable uses while nothing moves and the studio's once
// the styluses it started with are detached, and the longest frame while both arms solve at once
// against one arm solving.
#pragma once

namespace tolvane::bench {

// What the studio rows measure.
struct StudioFigures {
    double viewerFrameUs = 0;   // display(), default scene
    double studioFrameUs = 0;   // the studio's frame, default scene, every panel open
    double viewerIdleCpu = 0;   // share of one core, tolvane with nothing moving
    double studioIdleCpu = 0;   // share of one core, tolvane-studio with nothing moving
    double attachedCpu = 0;     // share of one core, the studio with two scripted styluses
    double detachedIdleCpu = 0; // share of one core, the studio after both styluses are detached
    double bothSolvingUs = 0;   // the longest frame while both arms solve (median of rounds)
    double oneSolvingUs = 0;    // the longest frame while arm 1 solves (median of rounds)
};

// Draws `frames` frames of each front end in a window of its own, then runs each executable
// alone for `idleSeconds` with nothing moving (from the build folder the benchmark came from).
StudioFigures measureStudio(long frames, double idleSeconds);

// The studio started with two scripted styluses, both detached from its Styluses tab (real clicks
// through xdotool), then left alone for `seconds`: the share of one core it uses; -1 when the
// detaches were not seen. `attached`: its share over `seconds` before the detaches.
double detachedIdleCpu(double seconds, double& attached);

// The longest studio frame (the frame and the solves' step after it, one pass of each running
// solve) over a whole 201-pass animated solve of both arms at once and of arm 1 alone, in
// `rounds` interleaved rounds; the medians of each kind's longest, in `f`.
void measureSolvingFrames(int rounds, StudioFigures& f);

} // namespace tolvane::bench
