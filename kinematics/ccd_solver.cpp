// SPDX-License-Identifier: Apache-2.0
// Cyclic coordinate descent over two joint pairs: the elbow pair (S3, E1) aims the lower arm at
// the target, then the shoulder pair (S1, S2) turns the upper arm by the rotation that carries the
// wrist centre's direction onto the target's, both seen from the shoulder. Each solve starts from
// the upright pose; the wrist step sets E2, W1, W2 afterwards. A solve in progress is a
// CcdStepper: the animated solve and a front end step it a pass at a time, the other solves run
// the same pass to the end in one go, with the pose in registers.
#include "kinematics/ccd_solver.hpp"

#include <cmath>
#include <cstring>

#include "kinematics/angle_trig.hpp"
#include "kinematics/chain_steps.hpp"
#include "kinematics/forward_kinematics.hpp"
#include "kinematics/trig_kernels.hpp"
#include "kinematics/wrist_solver.hpp"

namespace tolvane {

namespace {

constexpr float kReachTolerance = 0.1f; // cm: the wrist centre counts as on the target below this
constexpr int kPassLimit = 200;         // the loop stops once more passes than this are counted
constexpr float kPerpendicularCos = 0.0001f; // shoulder step skipped when |cos| is at most this

// |p - q|, cm. Formed in float; only when the float squares overflow (a distance beyond about
// 1.8e19 cm) is it formed again in double, where no finite float point can overflow it, so every
// distance the float form gives is kept bit for bit and the report never shows "inf".
__attribute__((noinline)) double distance3(const Vec4f& p, const Vec4f& q) {
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!std::isinf(d)) {
        return d;
    }
    return std::hypot(double(p.x) - double(q.x), double(p.y) - double(q.y),
                      double(p.z) - double(q.z));
}

// The sine that belongs to cosine c of an angle in [0, 180] degrees. When a and b are nearly
// parallel, rounding can push |c| a little above 1; the angle there is zero (or 180), so its sine
// is 0 rather than the square root of a negative number.
float sineFromCosine(float c) {
    const float s2 = 1.0f - c * c;
    return s2 > 0.0f ? std::sqrt(s2) : 0.0f;
}

// Aims the joint pair (twist, twist + 1) of the pose along direction d.
__attribute__((always_inline)) inline void aim(ccd::Pose& pose, int twist, const Vec4f& d,
                                               const trig::AtanTable& table) {
    const AimTrig a = trig::fastAim(d.x, d.y, d.z, table);
    pose.q[twist] = a.twist;
    pose.q[twist + 1] = a.bend;
    pose.c[twist] = a.cosTwist;
    pose.s[twist] = a.sinTwist;
    pose.c[twist + 1] = a.cosBend;
    pose.s[twist + 1] = a.sinBend;
}

// True when the two sets of S1..E1 hold exactly the same bits.
bool sameBits(const float a[4], const float b[4]) {
    return std::memcmp(a, b, 4 * sizeof(float)) == 0;
}

// The unit vector along v (x, y, z), or zero when v has no length to speak of; for showing the
// aims only.
Vec4f unitOrZero(const Vec4f& v) {
    const double q = double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z;
    if (q < 1e-15) {
        return Vec4f{};
    }
    const double inv = 1.0 / std::sqrt(q);
    return Vec4f{static_cast<float>(v.x * inv), static_cast<float>(v.y * inv),
                 static_cast<float>(v.z * inv), 0.0f};
}

// The pose's chain up to the wrist centre and its distance to the target.
__attribute__((always_inline)) inline void measure(const ccd::Pose& pose, ccd::Chain& chain,
                                                   const ccd::Inputs& in) {
    const chain::UpperArm upper =
        chain::upperArmOf(pose.c[S1], pose.s[S1], pose.c[S2], pose.s[S2], in.len);
    chain.upperFrame = upper.frame;
    chain.shoulder = upper.shoulder;
    chain.elbow = upper.elbow;
    chain.wrist = chain::wristCentreOf(upper.frame, upper.elbow, pose.c[S3], pose.s[S3], pose.c[E1],
                                       pose.s[E1], in.len);
    chain.error = distance3(in.target, chain.wrist);
}

// The test at the start of a pass, on the measured chain: the solve ends when the target is
// reached or more passes than the limit are counted.
bool endsHere(const ccd::Chain& chain, const ccd::Count& count) {
    return chain.error < kReachTolerance || count.counted > kPassLimit;
}

// How a pass came out.
enum class Pass {
    counted, // both steps ran and the pass was counted
    ended,   // the test at its start ended the solve: nothing ran
    reached, // the elbow step reached the target: the pass is not counted
};

// One pass: the test at its start, the elbow step, the shoulder step. kCountCycles counts a
// repeating cycle of passes to the limit without running it; kRecordAims keeps the directions the
// two steps aim at. When the pass ends the solve, `out` gets the chain its last test measured
// (after the elbow step when that reached the target); the chain of a counted pass stays local.
template <bool kCountCycles, bool kRecordAims>
__attribute__((always_inline)) inline Pass
runPass(ccd::Pose& pose, ccd::Count& count, const ccd::Inputs& in, const trig::AtanTable& table,
        ccd::Aims& aims, ccd::Chain& out) {
    ccd::Chain chain;
    measure(pose, chain, in);
    if (endsHere(chain, count)) {
        out = chain;
        return Pass::ended;
    }
    if (kCountCycles) {
        std::memcpy(count.earlier, count.before, sizeof count.before);
        std::memcpy(count.before, pose.q, sizeof count.before);
    }

    // Elbow step: point the lower arm from the elbow straight at the target.
    const Vec4f toTarget = difference(in.target, chain.elbow);
    if (kRecordAims) {
        aims.elbowFrom = chain.elbow;
        aims.elbow = unitOrZero(toTarget);
        aims.shoulder = unitOrZero(difference(chain.elbow, chain.shoulder));
        aims.shoulderTurned = false;
    }
    aim(pose, S3, chain::directionIn(chain.upperFrame, toTarget), table);
    // S1 and S2 are unchanged: so is the upper arm.
    chain.wrist = chain::wristCentreOf(chain.upperFrame, chain.elbow, pose.c[S3], pose.s[S3],
                                       pose.c[E1], pose.s[E1], in.len);
    chain.error = distance3(in.target, chain.wrist);
    if (chain.error < kReachTolerance) {
        out = chain;
        return Pass::reached; // reached by the elbow step: this pass is not counted
    }

    // Shoulder step: the rotation carrying direction a (to the wrist) onto b (to the target).
    Vec4f a = difference(chain.wrist, chain.shoulder);
    chain::normalize(a);
    const float c = dot3(a, in.toTarget);
    if (std::fabs(c) > kPerpendicularCos) {
        Vec4f axis = cross3(a, in.toTarget);
        chain::normalize(axis);
        Vec4f upperArm = difference(chain.elbow, chain.shoulder);
        chain::rotateAbout(upperArm, axis, c, sineFromCosine(c));
        // The shoulder pair turns in the arm's base frame, which is the identity, so the turned
        // upper arm is aimed as it is.
        aim(pose, S1, upperArm, table);
        if (kRecordAims) {
            aims.shoulder = unitOrZero(upperArm);
            aims.shoulderTurned = true;
        }
    } // else nearly perpendicular: the pass ends without turning the shoulder
    ++count.counted;
    ++count.run;
    // A pass depends only on S1..E1 and the target. A pass that leaves them exactly as they were
    // at its start, or at the start of the pass before, begins a cycle of one or two passes that
    // repeats unchanged to the pass limit: count the whole cycles without running them.
    if (kCountCycles) {
        const int remaining = kPassLimit + 1 - count.counted;
        if (sameBits(pose.q, count.before)) {
            count.counted += remaining;
        } else if (count.counted >= 2 && sameBits(pose.q, count.earlier)) {
            count.counted += remaining - remaining % 2;
        }
    }
    return Pass::counted;
}

// The target and the link lengths a solve keeps: they do not change during a solve.
__attribute__((always_inline)) inline ccd::Inputs inputsFor(const Vec3f& t, const float len[4]) {
    ccd::Inputs in;
    in.target = Vec4f{t.x, t.y, t.z, 1.0f};
    for (int i = 0; i < 4; ++i) {
        in.len[i] = len[i];
    }
    // The shoulder does not move with S1 and S2, so the direction from it to the target is the
    // same in every pass.
    const Vec4f shoulder = chain::upperArmOf(1.0f, 0.0f, 1.0f, 0.0f, in.len).shoulder;
    in.toTarget = difference(in.target, shoulder);
    chain::normalize(in.toTarget);
    return in;
}

// The passes of a whole solve from the upright pose, its repeating cycles counted without running
// them; `chain` ends as the chain of the pose it ends in. The pose and the count live in the
// caller's locals, so that they stay in registers.
__attribute__((always_inline)) inline void runToEnd(const ccd::Inputs& in, ccd::Pose& pose,
                                                    ccd::Count& count, ccd::Chain& chain) {
    const trig::AtanTable& table = trig::atanTable();
    ccd::Aims unused;
    while (runPass<true, false>(pose, count, in, table, unused, chain) == Pass::counted) {
    }
}

// The end of a solve: the pose S1..E1 (E2, W1, W2 at 0), then the wrist step for it.
ArmSolve finish(const ArmModel& model, const ccd::Pose& pose, const ccd::Chain& chain,
                const ccd::Count& count, const Vec4f& target, const HandInputs& hand) {
    ArmSolve out;
    out.target = Vec3f{target.x, target.y, target.z};
    out.passes = count.counted;
    out.passesRun = count.run;
    out.error = chain.error;
    out.reached = chain.error < kReachTolerance;
    JointAngles q;
    std::memcpy(&q[S1], pose.q, sizeof pose.q);
    out.wrist = solveWrist(model, q, chain.wrist, hand);
    return out;
}

// A refused solve: why, and the target.
ArmSolve refusedSolve(const char* reason, const Vec3f& target) {
    ArmSolve out;
    out.refused = reason;
    out.target = target;
    return out;
}

} // namespace

AimAngles aimAngles(const Vec4f& d) {
    const double x = d.x, y = d.y, z = d.z;
    AimAngles aim;
    aim.twist = atan2Degrees(y, x);
    aim.bend = bendDegrees(z, std::sqrt(x * x + y * y));
    return aim;
}

AimAngles aimInFrame(const Matrix4f& frame, const Vec4f& d) {
    return aimAngles(directionInFrame(frame, d));
}

const char* solveInputError(const Vec3f& target, const float hand[3]) {
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) {
        return "the target is not a finite point";
    }
    if (!std::isfinite(hand[0]) || !std::isfinite(hand[1]) || !std::isfinite(hand[2])) {
        return "the hand orientation is not finite";
    }
    return nullptr;
}

ArmSolve solveArm(const ArmModel& model, const Vec3f& target, const HandInputs& hand) {
    const char* refusal = solveInputError(target, hand.orientation);
    if (refusal != nullptr) {
        return refusedSolve(refusal, target);
    }
    const ccd::Inputs in = inputsFor(target, model.lengths);
    ccd::Pose pose;
    ccd::Count count;
    ccd::Chain chain;
    runToEnd(in, pose, count, chain);
    return finish(model, pose, chain, count, in.target, hand);
}

CcdOutcome solveCcdPasses(const ArmModel& model, const Vec3f& target) {
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) {
        CcdOutcome refused;
        refused.error = HUGE_VAL;
        refused.refused = true;
        return refused;
    }
    const ccd::Inputs in = inputsFor(target, model.lengths);
    ccd::Pose pose;
    ccd::Count count;
    ccd::Chain chain;
    runToEnd(in, pose, count, chain);
    CcdOutcome outcome;
    outcome.passes = count.counted;
    outcome.error = chain.error;
    outcome.reached = chain.error < kReachTolerance;
    return outcome;
}

void beginSolve(CcdStepper& stepper, const ArmModel& model, const Vec3f& target,
                const float hand[3]) {
    CcdStepper& st = stepper;
    st = CcdStepper{};
    st.model = model;
    const char* refusal = solveInputError(target, hand);
    if (refusal != nullptr) {
        st.inputs.target = Vec4f{target.x, target.y, target.z, 1.0f};
        st.refusal = refusal;
        return;
    }
    st.inputs = inputsFor(target, model.lengths);
    // The test at the first pass's start: the upright pose may already reach the target.
    measure(st.pose, st.chain, st.inputs);
    st.hasEnded = endsHere(st.chain, st.count);
    st.hasReached = st.chain.error < kReachTolerance;
}

bool stepPass(CcdStepper& stepper) {
    CcdStepper& st = stepper;
    if (st.hasEnded) {
        return true;
    }
    // The test at this pass's start did not end the solve (the last step or beginSolve ran it).
    const Pass outcome =
        runPass<false, true>(st.pose, st.count, st.inputs, trig::atanTable(), st.aims, st.chain);
    if (outcome == Pass::counted) {
        // The test at the next pass's start, so the caller knows at once whether it ends there.
        measure(st.pose, st.chain, st.inputs);
        st.hasEnded = endsHere(st.chain, st.count);
    } else {
        st.hasEnded = true;
    }
    st.hasReached = st.chain.error < kReachTolerance;
    return st.hasEnded;
}

ChainFrames poseChain(const CcdStepper& stepper) {
    ChainTrig trig;
    std::memcpy(trig.c, stepper.pose.c, sizeof stepper.pose.c);
    std::memcpy(trig.s, stepper.pose.s, sizeof stepper.pose.s);
    return forwardKinematics(stepper.model, trig);
}

ArmSolve endSolve(CcdStepper& stepper, const HandInputs& hand) {
    stepper.hasEnded = true;
    if (stepper.refusal != nullptr) {
        return refusedSolve(stepper.refusal, stepper.targetPoint());
    }
    return finish(stepper.model, stepper.pose, stepper.chain, stepper.count, stepper.inputs.target,
                  hand);
}

} // namespace tolvane
