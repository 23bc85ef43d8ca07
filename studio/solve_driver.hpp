// SPDX-License-Identifier: Apache-2.0
// The studio's solves: an animated solve runs one solver pass per step, the steps paced by the
// studio's timer (or one a frame), so the window stays live; Stop leaves the arm where the last
// pass put it. Each solve ends as the viewer's does, with the same passes, angles and report;
// the report is preceded by a line naming the arm.
#pragma once

#include <string>

#include "app/arm_solves.hpp"
#include "studio/solver_view.hpp"

namespace tolvane::studio {

// The studio's pause between two animated passes: a solve that runs all 201 passes ends in about
// 8 s.
inline constexpr int kDefaultPassMilliseconds = 40;
// The viewer's pause between two animated passes, one button away in the panel.
inline constexpr int kViewerPassMilliseconds = 250;

// How a solve of an arm stands.
enum class SolveState {
    None,       // not solved yet in this session
    Running,    // passes are being run
    Reached,    // ended on the target
    NotReached, // ended at the pass limit off the target
    Stopped,    // stopped by the user before its end
    Held,       // stepped by Step, held after its latest pass until the next Step or Solve
    Refused,    // not run: the target or the hand orientation is not finite
};

// What a solve was computed for: the arm's joints as the solve left them, the target it ran
// toward and the hand it was given. A status or trace belongs to the scene while these are the
// scene's.
struct SolveInputs {
    JointAngles angles;             // the arm's seven joints, degrees
    Vec3f target;                   // the arm's target, cm, its base frame
    float hand[3] = {0, 0, 0};      // the hand orientation, degrees
    bool stylus = false;            // the arm's stylus turned the hand
    double stylusRotation[16] = {}; // its rotation then (when `stylus`)
};

// What of an arm's inputs differs between `was` and `now`: the first of "joints", "target",
// "hand" that does; nullptr when none does.
const char* changedInput(const SolveInputs& was, const SolveInputs& now);

// An arm's latest solve.
struct SolveStatus {
    SolveState state = SolveState::None;
    int passes = 0;     // counted passes so far (the report's iterations at the end)
    double error = 0.0; // wrist centre to target, cm
    SolveInputs inputs; // what it was computed for, as it ended (or its latest pass)
};

// The studio's solves of both arms: each arm's latest solve (its stepper, status and trace)
// and the pace of animated solves. Every solve of the studio, tracking's too, goes through it.
class SolveDriver {
  public:
    // A driver with no solve yet, at the viewer's pace, over `scene`: the record app/'s solves
    // read and write (app/scene_state.hpp's).
    explicit SolveDriver(SceneState& scene);

    // The scene the driver solves in.
    SceneState& scene() const { return scene_; }

    // Starts an animated solve of arm 1 or 2 (a running one of that arm starts over).
    void startSolve(int arm);
    // Solves arm 1 or 2 at once, as the viewer's solve without animation, with its report.
    void solveInstantly(int arm);
    // Starts both arms' animated solves at once ("@"): a pass of each at every step, each arm's
    // report printed as its own solve ends.
    void startBothSolves();
    // Stops arm 1's or arm 2's solve; false when none ran.
    bool stopSolve(int arm);
    // Stops every solve; false when none ran.
    bool stopAllSolves();
    // Whether arm 1's or arm 2's solve is running (arm 0: either's).
    bool solveRunning(int arm) const;
    // Runs one pass of every running solve, ending those that are done; true when any ran.
    bool stepSolves();

    // Runs exactly one counted pass of arm 1's or arm 2's solve and holds it there: a solve
    // running, held or stopped goes on from where it stands while the arm's joints, target and
    // hand are as its last pass left them, otherwise a new one begins from the start pose. The
    // solve ends (wrist step and report) on the pass it counts last.
    void stepOnce(int arm);

    // The latest solve of arm 1 or 2.
    const SolveStatus& status(int arm) const;
    // The status as the panel and the scene show it, e.g. "reached in 12 passes, error 0.078
    // cm", or "out of date, joints moved: error now 21.795 cm" once the arm's joints, target or
    // hand are no longer those of its solve; empty before the first solve.
    std::string statusText(int arm) const;
    // Whether arm 1's or arm 2's status still belongs to the scene: its joints, target and hand
    // are those of its solve, and a "reached" stands within 0.1 cm (a running solve's always, and
    // one before the first solve).
    bool statusCurrent(int arm) const;
    // Whether arm 1's or arm 2's status says "reached" and is current.
    bool reachedNow(int arm) const;
    // The distance from arm 1's or arm 2's wrist centre to its target as they stand now, cm.
    double errorNow(int arm) const;
    // The passes of arm 1's or arm 2's latest studio solve; empty before its first. Tracking
    // solves leave it as it was.
    const SolverTrace& trace(int arm) const;
    // Whether the trace of arm 1 or 2 still belongs to the scene: the arm stands at its latest
    // pass (or the pass shown), toward its target, with its hand; false with no trace.
    bool traceCurrent(int arm) const;
    // Poses the arm of its trace at pass k (its solve, if one runs, stopped first); the trace
    // stays current. False when the trace has no pass k.
    bool showTracePass(int arm, int k);

    // Milliseconds between two animated passes; 0: one pass a drawn frame (default
    // kDefaultPassMilliseconds).
    int passMilliseconds() const { return pace_; }
    // Sets the pause between two animated passes, 0 to 1000 ms.
    void setPassMilliseconds(int ms);

    // Solves arm 1 or 2 at once without a report, as the viewer's tracking does; the solve
    // becomes the arm's latest, a miss replacing an earlier "reached".
    void trackArm(int arm);
    // Re-solves both arms at once, as the viewer's target keys do, when live tracking is on and
    // no solve of the studio's is running.
    void followTargets();
    // Takes the solves the frame's continuous tracking ran (both arms, after the styluses were
    // read) as each arm's latest; nothing when the frame tracked nothing. Whole solves run
    // outside the driver since (the viewer's target keys under live tracking) are taken too.
    void noteTrackedSolves();
    // Takes whole solves run outside the driver since its last look (the viewer's target keys
    // under live tracking solve through app/ directly) as each arm's latest.
    void noteOutsideSolves();

  private:
    struct ArmSolve {
        CcdStepper stepper;
        SolveStatus status;
        SolverTrace trace;
        SolveInputs traced; // what the trace's latest pass (or the pass shown) stood for
        long seen = 0;      // app/'s count of whole solves when this arm's was last taken
    };

    ArmSolve& of(int arm) { return solves_[arm == 2 ? 1 : 0]; }
    const ArmSolve& of(int arm) const { return solves_[arm == 2 ? 1 : 0]; }
    bool trackingSolvesEveryFrame() const;
    SolveInputs inputsNow(int arm, const Vec3f& target) const;
    void record(ArmSolve& s, int arm);
    void begin(ArmSolve& s, int arm);
    bool step(ArmSolve& s);
    bool stepCounted(ArmSolve& s);
    void finish(int arm);

    SceneState& scene_;
    ArmSolve solves_[2];
    int pace_;
};

} // namespace tolvane::studio
