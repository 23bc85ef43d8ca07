// SPDX-License-Identifier: Apache-2.0
// Cyclic coordinate descent solver: drives an arm's wrist centre to its target (arm base frame,
// cm). solveArm runs a whole solve; a CcdStepper runs the same solve a pass at a time, so that a
// front end can show each pass, pace the passes, or stop between them. Each takes the arm's model
// and what it works on, and returns what it found.
#pragma once

#include "kinematics/arm_geometry.hpp"
#include "kinematics/forward_kinematics.hpp"
#include "kinematics/matrix4f.hpp"
#include "kinematics/wrist_solver.hpp"

namespace tolvane {

// Why a solve toward `target` (arm base frame, cm) with hand orientation `hand` (azimuth,
// elevation, roll, degrees) cannot run, or nullptr when it can: an infinity or a NaN among them
// would leave every angle NaN.
const char* solveInputError(const Vec3f& target, const float hand[3]);

// What a whole solve found: the CCD passes' count and error, then the wrist step's pose, hand
// goal, hand direction tip and chain (all in the arm's base frame).
struct ArmSolve {
    const char* refused = nullptr; // why solveInputError refused the solve (nothing below holds)
    Vec3f target;                  // the target solved toward, cm
    int passes = 0;                // passes counted, as the report prints them (0 to 201)
    int passesRun = 0;             // passes run in full (a repeating cycle is counted, not run)
    double error = 0;              // distance from the wrist centre to the target, cm
    bool reached = false;          // the error is below 0.1 cm
    WristStep wrist;               // all seven angles, the hand goal, the tip and the chain
};

// Solves the arm `model` toward `target` (arm base frame, cm) from the upright pose: S1..E1 by
// CCD, then E2, W1, W2 by the wrist step for `hand`. A target or hand orientation that
// solveInputError refuses gives a result with only `refused` and `target` set.
ArmSolve solveArm(const ArmModel& model, const Vec3f& target, const HandInputs& hand);

// What the CCD passes of a solve come to, before the wrist step.
struct CcdOutcome {
    int passes = 0;       // passes counted, as the report prints them (0 to 201)
    double error = 0;     // distance from the wrist centre to the target at the end, cm
    bool reached = false; // the error is below 0.1 cm
    bool refused = false; // solveInputError refused the target: no pass ran, the error is infinite
};

// The CCD passes of a solve of the arm `model` toward `target` (arm base frame, cm), from the
// upright start pose, exactly as solveArm runs them; no wrist step runs. A target not at a finite
// point is refused (CcdOutcome::refused).
CcdOutcome solveCcdPasses(const ArmModel& model, const Vec3f& target);

// The parts of a CcdStepper, kept apart so that a whole solve can hold them in registers.
namespace ccd {

// S1..E1 of a solve in progress (degrees) with their cosines and sines, as the elementary
// rotations form them; all zero (cosines 1) in the start pose.
struct Pose {
    float q[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float c[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float s[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// A pose's chain up to the wrist centre (arm base frame, cm): the upper arm frame, the shoulder,
// the elbow and the wrist centre, and the wrist centre's distance to the target.
struct Chain {
    Matrix4f upperFrame;
    Vec4f shoulder, elbow, wrist;
    double error = 0;
};

// What a solve keeps from its start: the target (cm), the unit direction from the shoulder to it,
// and the link lengths L0..L3 (cm).
struct Inputs {
    Vec4f target, toTarget;
    float len[4] = {};
};

// The passes counted (as the report prints them) and run in full, and S1..E1 at the start of the
// last two passes, which a whole solve keeps to find its repeating cycles (a stepper does not).
struct Count {
    int counted = 0, run = 0;
    float before[4] = {}, earlier[4] = {};
};

// The last pass's aims (arm base frame): the elbow the elbow step aimed from (cm), the unit
// direction it aimed the lower arm along, the unit direction of the upper arm after the shoulder
// step, and whether that step turned it.
struct Aims {
    Vec4f elbowFrom, elbow, shoulder;
    bool shoulderTurned = false;
};

} // namespace ccd

// One arm's solve in progress: the pose S1..E1 with its chain up to the wrist centre, the model
// and target copied when it began, the passes counted and the last error. A plain value that
// refers to nothing outside it, so a copy keeps a pass; the solver owns its fields, read them
// through the accessors. Points and directions are in the arm's base frame, lengths in cm.
// Until beginSolve starts it, a stepper has ended and stepping it does nothing.
struct CcdStepper {
    int arm = 1;                              // the arm solved, 1 or 2 (the caller's to set)
    ArmModel model;                           // the arm's model, copied by beginSolve
    ccd::Inputs inputs;                       // target and link lengths copied by beginSolve
    ccd::Pose pose;                           // the current S1..E1
    ccd::Chain chain;                         // the current pose's chain and error
    ccd::Count count;                         // passes counted and run
    ccd::Aims aims;                           // the last pass's aims, recorded by stepSolve
    bool hasEnded = true, hasReached = false; // the solve is over (until begun) / within 0.1 cm
    const char* refusal = nullptr;            // why beginSolve refused the solve, or nullptr

    // Counted passes so far (0 to 201); a step that reaches the target by its elbow step ends
    // the solve without counting a pass, as the report counts them.
    int passes() const { return count.counted; }
    // Distance from the current wrist centre to the target, cm (the report's error).
    double error() const { return chain.error; }
    // True once the wrist centre is within 0.1 cm of the target.
    bool reached() const { return hasReached; }
    // True once the solve is over: reached, past the pass limit, refused, or finished.
    bool ended() const { return hasEnded; }
    // Why the solve was refused (solveInputError) and ran no pass, or nullptr.
    const char* refused() const { return refusal; }
    // The current S1..E1, degrees (joint j of S1, S2, S3, E1 for j = 0..3).
    float angle(int j) const { return pose.q[j]; }
    // The current pose: S1..E1, with E2, W1, W2 at 0 until the wrist step, degrees.
    JointAngles poseAngles() const {
        JointAngles q;
        for (int j = 0; j < 4; ++j) {
            q[j] = pose.q[j];
        }
        return q;
    }
    // The target this solve runs toward (arm base frame, cm).
    Vec3f targetPoint() const { return xyz(inputs.target); }
    // The current pose's wrist centre (arm base frame, cm).
    Vec3f wristCentre() const { return xyz(chain.wrist); }
    // Where the last pass's elbow step aimed from: the elbow before the pass (base frame, cm).
    Vec3f elbowAimFrom() const { return xyz(aims.elbowFrom); }
    // The unit direction the last pass's elbow step aimed the lower arm along: from the elbow to
    // the target (arm base frame); zero before the first step or when the elbow is on the target.
    Vec3f elbowAim() const { return xyz(aims.elbow); }
    // The unit direction of the upper arm from the shoulder after the last pass's shoulder step
    // (arm base frame): where the step aimed it, or where it stayed when the step was skipped or
    // the elbow step reached the target; zero before the first step.
    Vec3f shoulderAim() const { return xyz(aims.shoulder); }
    // True when the last pass's shoulder step turned the upper arm (false: skipped or not run).
    bool shoulderTurned() const { return aims.shoulderTurned; }

  private:
    static Vec3f xyz(const Vec4f& v) { return Vec3f{v.x, v.y, v.z}; }
};

// Starts a solve of the arm `model` from the upright start pose toward `target` (arm base frame,
// cm). It ends at once when the start pose already reaches the target; a target or hand
// orientation that solveInputError refuses ends it at once too, with refused() saying why.
void beginSolve(CcdStepper& stepper, const ArmModel& model, const Vec3f& target,
                const float hand[3]);
// Runs exactly one pass (the elbow step, then the shoulder step), the pass an animated solve
// shows. True when the solve has ended (the target reached, or more than 200 passes counted); a
// stepper that has ended is left as it is and gives true again.
bool stepPass(CcdStepper& stepper);
// The chain of the stepper's current pose (E2, W1, W2 at 0), for drawing a solve in progress.
ChainFrames poseChain(const CcdStepper& stepper);
// Ends the solve where it stands and returns it as solveArm would: the current S1..E1, then the
// wrist step for `hand`. On a solve stopped after k passes (not yet ended) that is the pose of
// pass k, with k passes and that pose's error. The stepper has ended afterwards; ending it again
// gives the same result. A refused solve gives a result with only `refused` and `target` set.
ArmSolve endSolve(CcdStepper& stepper, const HandInputs& hand);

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
