// SPDX-License-Identifier: Apache-2.0
// Recorded solver results, bit for bit: the cases, how one case is run and how its results are
// written as text. Shared by the generator that writes tests/fixtures/solver_golden.txt and by
// the test that replays it, so both format every value the same way.
//
// Fixture lines (every float and double as the hex of its bit pattern):
//   fk S1 .. W2 | four frames (16 each) and four points (4 each)
//   solve INPUTS | passes, ccdAngles, arm angles, goal block, tip, lower/wrist/hand points,
//                  hand frame rows 0..2
//   report INPUTS      followed by the printed report lines and a line "end"
// INPUTS: arm, haptics flag, target xyz, handOrientation, and with haptics the stylus rotation
// (16 doubles) and both device positions. The cases run through the scene's solves
// (app/arm_solves).
#pragma once

#include <string>
#include <vector>

#include "app/arm_solves.hpp"
#include "haptics/matrix4d.hpp"
#include "kinematics/matrix4f.hpp"

namespace tolvane::golden {

// The inputs of one solve.
struct SolveCase {
    int arm = 1;
    int haptics = 0;           // hapticsActive during the solve
    Vec3f target;              // the solved arm's target, cm
    float hand[3] = {0, 0, 0}; // handOrientation, degrees
    double rotation[16] = {};  // the solved arm's stylus rotation, row-major (haptics only)
    Vec3d device1, device2;    // device positions, printed by the report (haptics only)
};

// The generator's case table: poses, far and axial targets, hand orientations, stylus rotations.
std::vector<SolveCase> solveCases();
// Seven-angle poses (degrees) for the forward kinematics table.
std::vector<JointAngles> forwardCases();
// The few cases whose animated report is recorded in full.
std::vector<SolveCase> reportCases();

// The input tokens of a case, and their inverse (false on a malformed line).
std::string encodeCase(const SolveCase& c);
bool decodeCase(const std::string& tokens, SolveCase& c);
std::string encodeAngles(const JointAngles& q);
bool decodeAngles(const std::string& tokens, JointAngles& q);

// Runs forward kinematics of `q` from a reset state; returns the result tokens.
std::string recordForward(const JointAngles& q);
// Solves the case from a reset state; returns the result tokens. With `animate` = 1 the solve runs
// as an animated one without redraw or pause hooks (every pass run in full) and its report is
// dropped.
std::string recordSolve(const SolveCase& c, int animate = 0);
// Solves the case a pass at a time through a CcdStepper run to its end (beginSolve, stepSolve until
// it ends, finishSolve without the report); returns the result tokens.
std::string recordStepped(const SolveCase& c);
// Solves the case animated (no redraw or pause hooks) and returns everything it printed.
std::string recordReport(const SolveCase& c);

} // namespace tolvane::golden
