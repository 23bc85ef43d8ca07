// SPDX-License-Identifier: Apache-2.0
// The studio's solves: an animated solve runs one solver pass per step, the steps paced by the
// studio's timer (or one a frame), so the window stays live; Stop leaves the arm where the last
// pass put it. Each solve ends as the viewer's does, with the same passes, angles and report;
// the report is preceded by a line naming the arm.
#pragma once

#include <string>

#include "app/arm_solves.hpp"

namespace tolvane::studio {

// How a solve of an arm stands.
enum class SolveState {
    None,       // not solved yet in this session
    Running,    // passes are being run
    Reached,    // ended on the target
    NotReached, // ended at the pass limit off the target
    Stopped,    // stopped by the user before its end
    Refused,    // not run: the target or the hand orientation is not finite
};

// An arm's latest solve.
struct SolveStatus {
    SolveState state = SolveState::None;
    int passes = 0;     // counted passes so far (the report's iterations at the end)
    double error = 0.0; // wrist centre to target, cm
};

// Starts an animated solve of arm 1 or 2 (a running one of that arm starts over).
void startSolve(int arm);
// Solves arm 1 or 2 at once, as the viewer's solve without animation, with its report.
void solveInstantly(int arm);
// Starts arm 1's animated solve and arm 2's once it ends (the viewer's "@").
void startBothSolves();
// Stops arm 1's or arm 2's solve (and a queued one); false when none ran.
bool stopSolve(int arm);
// Stops every solve; false when none ran.
bool stopAllSolves();
// Whether arm 1's or arm 2's solve is running (arm 0: either's).
bool solveRunning(int arm);
// Runs one pass of every running solve, ending those that are done; true when any ran.
bool stepSolves();

// Runs exactly one pass of arm 1's or arm 2's solve and holds it there: a solve running or held
// goes on from where it stands, otherwise a new one begins from the start pose. The solve ends
// (wrist step and report) when that pass ends it.
void stepOnce(int arm);

// The latest solve of arm 1 or 2.
const SolveStatus& solveStatus(int arm);
// The status as the panel and the scene show it, e.g. "reached in 12 passes, error 0.078 cm";
// empty before the first solve.
std::string statusText(int arm);

// Milliseconds between two animated passes; 0: one pass a drawn frame (default 250).
int passMilliseconds();
// Sets the pause between two animated passes, 0 to 1000 ms.
void setPassMilliseconds(int ms);

// Solves arm 1 or 2 at once without a report, as the viewer's tracking does; the solve becomes
// the arm's latest, a miss replacing an earlier "reached".
void trackArm(int arm);
// Re-solves both arms at once, as the viewer's target keys do, when live tracking is on and no
// solve of the studio's is running.
void followTargets();
// Takes the solves the frame's continuous tracking ran (both arms, after the styluses were
// read) as each arm's latest; nothing when the frame tracked nothing.
void noteTrackedSolves();

// Forgets every solve and restores the pace (for tests).
void resetSolves();

} // namespace tolvane::studio
