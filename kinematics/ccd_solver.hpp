// SPDX-License-Identifier: Apache-2.0
// Cyclic coordinate descent solver: drives an arm's wrist centre to its target (arm base frame,
// cm).
#pragma once

#include "kinematics/matrix4f.hpp"

namespace tolvane {

// How an animated solve reaches the frame loop: the app installs them; unset members do nothing.
struct SolverHooks {
    void (*redraw)() = nullptr;      // draws one whole frame of the scene
    void (*pause)(int ms) = nullptr; // waits `ms` milliseconds between animated passes
};

// Installs the redraw and pause used by animated solves (pass {} to remove them).
void setSolverHooks(const SolverHooks& hooks);

// 1 while an animated solve of either arm is running (nested frames then start no solves).
int animatedSolveInProgress();

// Counted passes of the most recent solve of either arm (0 to 201).
int lastSolvePasses();

// Passes the most recent solve ran in full (a repeating cycle of passes is counted, not run).
int lastSolvePassesRun();

// Solves arm 1 or 2 (S1..E1 by CCD, then the wrist); animate = 1 redraws each pass and reports.
void solveArm(int arm, int animate);

// The joint pair that aims a joint's axis along a direction: twist about z, bend about y, degrees.
struct AimAngles {
    float twist = 0; // atan2(y, x) of the direction in the frame, degrees
    float bend = 0;  // 90 - elevation of the direction above the frame's xy plane, degrees
};

// Twist and bend of direction d (x, y, z; w ignored) in the frame it is already given in.
AimAngles aimAngles(const Vec4f& d);
// Twist and bend of direction d (x, y, z; w ignored) expressed in the axes of `frame`.
AimAngles aimInFrame(const Matrix4f& frame, const Vec4f& d);

} // namespace tolvane
