// SPDX-License-Identifier: Apache-2.0
// The scene's solves: each reads what it works on from the scene record (the targets, the link
// lengths, the hand orientation, the styluses' rotations), runs the kinematics on it, writes what
// the kinematics returned back into the scene and the solver's working record, and prints the
// console report. The animated solve draws each pass through hooks the viewer installs.
#pragma once

#include "app/scene_state.hpp"
#include "kinematics/ccd_solver.hpp"
#include "kinematics/forward_kinematics.hpp"
#include "kinematics/reach_slice.hpp"

namespace tolvane {

// The solver's working record: the angles and chain points of the latest solve (in the base
// frame of the arm solved last, cm) and each arm's hand goal.
struct KinematicsState {
    JointAngles ccdAngles; // solver working angles S1..W2, degrees
    Vec4f upperArmBase{0, 0, uprightShoulder(kArm1Model).z, 1}; // origin of ccdUpperArmFrame
    Vec4f lowerArmBase{0, 0, uprightElbow(kArm1Model).z, 1};    // origin of ccdLowerArmFrame
    Vec4f wristBase{0, 0, uprightWristCentre(kArm1Model).z, 1}; // origin of ccdWristFrame
    Vec4f handBase{0, 0, uprightEndPoint(kArm1Model).z, 1};     // origin of ccdHandFrame
    Matrix4f arm1HandGoal = sceneIdentity(); // arm 1 hand goal orientation (rotation only)
    Matrix4f arm2HandGoal = sceneIdentity(); // arm 2 hand goal orientation (rotation only)
    int animateSolve = 1; // flag: solves asked to animate redraw and pause after every pass
};

// The viewer's working record of the solves; tests restore it with resetKinematicsState().
inline KinematicsState kinematics;

// Restores the working record to its start-up values.
inline void resetKinematicsState() {
    kinematics = KinematicsState{};
}

// Arm 1's or 2's model with the scene's link lengths.
ArmModel sceneArmModel(int arm);
// What the scene asks of arm 1's or 2's hand: the hand orientation and, while haptics are
// active, the arm's stylus rotation (where the hooks' stylusTurnsHand allows it).
HandInputs sceneHandInputs(int arm);

// How an animated solve reaches the frame loop: the app installs them; unset members do nothing.
struct SolverHooks {
    void (*redraw)() = nullptr;      // draws one whole frame of the scene
    void (*pause)(int ms) = nullptr; // waits `ms` milliseconds between animated passes
    // Whether arm 1's or 2's stylus turns its hand while haptics are active (a stylus whose
    // source was detached does not); unset: every stylus does.
    bool (*stylusTurnsHand)(int arm) = nullptr;
};

// Installs the redraw and pause used by animated solves (pass {} to remove them).
void setSolverHooks(const SolverHooks& hooks);
// 1 while an animated solve of either arm is running (nested frames then start no solves).
int animatedSolveInProgress();
// Counted passes of the most recent solve of either arm (0 to 201).
int lastSolvePasses();
// Passes the most recent solve ran in full (a repeating cycle of passes is counted, not run).
int lastSolvePassesRun();

// What an arm's most recent whole solve (solveArm, or finishSolve at a stepper's end) came to.
struct SolveOutcome {
    const char* refused = nullptr; // why solveInputError refused it; nothing below holds then
    int passes = 0;                // counted passes (0 to 201)
    double error = 0;              // wrist centre to target at the end, cm
    bool reached = false;          // the error is below 0.1 cm
    long serial = 0;               // whole solves of either arm so far, this one included
};
// The outcome of arm 1's or arm 2's most recent whole solve; passes 0 before any.
SolveOutcome lastSolveOutcome(int arm);

// Solves arm 1 or 2 toward its target; animate = 1 redraws each pass and reports. An animated
// solve is a CcdStepper driven from its start to its end: beginSolve, a redraw and pause for the
// start pose and after every counted pass, finishSolve with the report. A solve refused by
// solveInputError changes nothing; animate = 1 then prints, in the report's place,
// "CCD Algorithm - Not solved: <reason>" and the report's TARGET line.
void solveArm(int arm, int animate);

// Starts a solve of arm 1 or 2 toward its target from the upright start pose: the start pose's
// S1..E1 are written into the arm's angles (E2, W1, W2 left as they are) and its chain (E2, W1,
// W2 at 0) into ccdAngles and the solver's frames, for drawing. A solve refused by
// solveInputError ends at once, with nothing touched.
void beginSolve(CcdStepper& stepper, int arm);
// Runs one pass (stepPass) and shows it as beginSolve shows the start pose; true when the solve
// has ended. A solve that is not stepped further leaves the arm where its last pass put it.
bool stepSolve(CcdStepper& stepper);
// Ends the solve where it stands (endSolve, with the scene's hand inputs at this moment), writes
// the whole pose into ccdAngles and the arm's angles, the chain into the solver's frames, the
// hand goal and the hand direction tip, and with report = 1 prints the console report of
// solveArm. A refused solve changes nothing; with report = 1 it prints the refusal.
void finishSolve(CcdStepper& stepper, int report);

// The wrist step of arm 1 or 2 on ccdAngles from the solver's wrist centre: sets E2, W1, W2 of
// ccdAngles and the arm, the hand goal and handDirectionTip, and the chain frames; a hand
// orientation that is not finite sets only the chain frames of ccdAngles.
void solveWrist(int arm);
// Rewrites the four ccd frames of the scene and the four base points from ccdAngles (arm 1's
// model with the scene's link lengths).
void computeForwardKinematics();
// Checks each hand goal's Z-Y-Z round trip and prints the rows of a goal that differs.
void checkEulerRoundTrip();

// A horizontal slice of the arm with the scene's link lengths (horizontalSlice of reach_slice).
SliceSetup horizontalSlice(int arm, const Vec3f& point, float size, int grid);
// A vertical slice of the arm with the scene's link lengths (verticalSlice of reach_slice).
SliceSetup verticalSlice(int arm, const Vec3f& point, float size, int grid);
// A vertical slice square to a view, with the scene's link lengths (facingSlice of reach_slice).
SliceSetup facingSlice(int arm, const Vec3f& point, float rightX, float rightY, float size,
                       int grid);

} // namespace tolvane
