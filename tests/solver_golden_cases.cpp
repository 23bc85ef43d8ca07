// SPDX-License-Identifier: Apache-2.0
// The recorded cases and the bit-exact text form of their results.
#include "tests/solver_golden_cases.hpp"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "app/arm_solves.hpp"
#include "app/scene_state.hpp"
#include "kinematics/ccd_solver.hpp"
#include "kinematics/forward_kinematics.hpp"

namespace tolvane::golden {

namespace {

// Writes the float's bit pattern as a space and eight hex digits, so comparing the text compares
// the bits: 1.0f becomes " 3f800000", and -0.0f becomes " 80000000" where 0.0f gives " 00000000".
// A decimal form could hide such a difference.
void put(std::string& out, float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    char text[16];
    std::snprintf(text, sizeof text, " %08" PRIx32, bits);
    out += text;
}

// The double form has sixteen digits (1.0 becomes " 3ff0000000000000"). The differing widths are
// what let take tell a float token from a double one.
void put(std::string& out, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    char text[24];
    std::snprintf(text, sizeof text, " %016" PRIx64, bits);
    out += text;
}

// Integers go out in decimal and have no matching take; decodeCase reads them with the stream's
// own >>.
void put(std::string& out, int v) {
    out += " " + std::to_string(v);
}

void putPoint(std::string& out, const Vec4f& p) {
    put(out, p.x);
    put(out, p.y);
    put(out, p.z);
    put(out, p.w);
}

bool take(std::istringstream& in, float& v) {
    std::string token;
    // The token must have the exact width put gives a float, so a double or a short decimal in
    // this place is refused, as is the end of the input. v keeps its value when this returns
    // false.
    if (!(in >> token) || token.size() != 8) {
        return false;
    }
    const std::uint32_t bits = static_cast<std::uint32_t>(std::stoul(token, nullptr, 16));
    std::memcpy(&v, &bits, sizeof v);
    return true;
}

bool take(std::istringstream& in, double& v) {
    std::string token;
    if (!(in >> token) || token.size() != 16) {
        return false;
    }
    const std::uint64_t bits = static_cast<std::uint64_t>(std::stoull(token, nullptr, 16));
    std::memcpy(&v, &bits, sizeof v);
    return true;
}

// A clean scene and kinematics record without animation hooks, as at start-up.
void resetAll() {
    resetSceneState();
    resetKinematicsState();
    setSolverHooks({});
}

// Resets before it sets anything, so no angle, target or hook of an earlier case reaches this one.
// Only the solved arm's target is replaced; the other arm keeps its start-up target.
void applyCase(const SolveCase& c) {
    resetAll();
    (c.arm == 2 ? scene.arm2Target : scene.arm1Target) = c.target;
    for (int i = 0; i < 3; ++i) {
        scene.handOrientation[i] = c.hand[i];
    }
    scene.hapticsActive = c.haptics;
    // Without haptics the rotation and device positions stay as the reset left them. encodeCase
    // omits the same fields under the same condition, so a decoded case sets up the same scene as
    // the one encoded.
    if (c.haptics != 0) {
        double* rotation = c.arm == 2 ? scene.device2Rotation : scene.device1Rotation;
        for (int i = 0; i < 16; ++i) {
            rotation[i] = c.rotation[i];
        }
        scene.device1Position = c.device1;
        scene.device2Position = c.device2;
    }
}

// Row-major Rx(a) Ry(b) Rz(c) in double, the form a stylus rotation arrives in.
void stylusRotation(double out[16], double a, double b, double c) {
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const double cc = std::cos(c), sc = std::sin(c);
    const double r[16] = {cb * cc,
                          -cb * sc,
                          sb,
                          0,
                          sa * sb * cc + ca * sc,
                          -sa * sb * sc + ca * cc,
                          -sa * cb,
                          0,
                          -ca * sb * cc + sa * sc,
                          ca * sb * sc + sa * cc,
                          ca * cb,
                          0,
                          0,
                          0,
                          0,
                          1};
    for (int i = 0; i < 16; ++i) {
        out[i] = r[i];
    }
}

// The wrist centre that the pose S1..E1 = q reaches.
Vec3f reachedBy(const float q[4]) {
    // The joints after the first four keep their reset values, so the point depends on q alone.
    resetAll();
    for (int j = 0; j < 4; ++j) {
        kinematics.ccdAngles[j] = q[j];
    }
    computeForwardKinematics();
    // The point is copied out before the second reset, which would otherwise wipe the state it is
    // read from.
    const Vec3f t{kinematics.wristBase.x, kinematics.wristBase.y, kinematics.wristBase.z};
    resetAll();
    return t;
}

// Declared here because the record functions call it ahead of its definition, which stands in the
// reopened unnamed namespace further down.
std::string resultsOf(const SolveCase& c);

// Fields other than arm and target keep the defaults of SolveCase; callers then change the hand or
// stylus fields they need.
SolveCase atTarget(Vec3f target, int arm = 1) {
    SolveCase c;
    c.arm = arm;
    c.target = target;
    return c;
}

} // namespace

// Builds 405 cases in a fixed order. One generator with a fixed seed feeds the random poses, the
// far directions and the stylus rotations in turn, so a draw added or removed in an early group
// changes the random cases of the later ones.
std::vector<SolveCase> solveCases() {
    std::vector<SolveCase> cases;
    std::mt19937 rng(731u);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);

    // Wrist centres of random poses, the benchmark's workload; every fifth for arm 2.
    for (int i = 0; i < 220; ++i) {
        // The target is taken from a real pose, so some set of joint angles is known to reach it.
        // The braces also fix the order of the four draws, left to right. Arm 2 gets i = 4, 9, ...
        // 219, which is 44 of the 220.
        const float q[4] = {angle(rng), angle(rng), angle(rng), angle(rng)};
        cases.push_back(atTarget(reachedBy(q), i % 5 == 4 ? 2 : 1));
    }
    // Out of reach: random directions from the shoulder, 96 to 400 cm out; and the classic one.
    cases.push_back(atTarget({200, 0, 31.5f}));
    for (int i = 0; i < 30; ++i) {
        Vec4f d{unit(rng), unit(rng), unit(rng), 1};
        normalize3(d);
        // The distance grows with the square of i: 96 at i = 0, 126 at i = 3 and about 2899 at i =
        // 29, so the cases lie close together near the edge of reach and spread out beyond it.
        const float r = 96.0f + 10.0f * float(i * i) / 3.0f;
        cases.push_back(atTarget({r * d.x, r * d.y, 31.5f + r * d.z}));
    }
    // On the base's z axis, above, through and below the arm, with tiny sideways offsets.
    for (float z : {-150.0f, -40.0f, 0.0f, 10.0f, 31.5f, 50.0f, 76.5f, 100.0f, 126.5f, 126.55f,
                    126.6f, 130.0f, 200.0f}) {
        // z = 126.5 is 95 above the shoulder height of 31.5, the same distance as the target {95,
        // 0, 31.5} further down; 126.55 and 126.6 pass it by a few hundredths.
        cases.push_back(atTarget({0, 0, z}));
        cases.push_back(atTarget({1e-4f, 0, z}));
        cases.push_back(atTarget({0, -1e-4f, z}));
        cases.push_back(atTarget({-1e-4f, 0, z}));
    }
    // At and around the shoulder.
    for (Vec3f t : {Vec3f{0, 0, 31.5f}, Vec3f{0.01f, 0, 31.5f}, Vec3f{0.5f, 0.5f, 31.5f},
                    Vec3f{-3, 2, 30}, Vec3f{0, 0, 31.6f}, Vec3f{5, 0, 36.5f}}) {
        cases.push_back(atTarget(t));
    }
    // The default target, the elbow-step exit, the perpendicular skip, on a base axis.
    for (Vec3f t :
         {Vec3f{42, 0, 50}, Vec3f{30, 0, 116.5f}, Vec3f{6, 0, 45.34f}, Vec3f{95, 0, 31.5f},
          Vec3f{-95, 0, 31.5f}, Vec3f{0, 95, 31.5f}, Vec3f{0, -60, 31.5f}, Vec3f{-42, 0, 50}}) {
        // Each of these targets is solved by both arms, since the two keep separate targets,
        // angles and hand goals.
        cases.push_back(atTarget(t));
        cases.push_back(atTarget(t, 2));
    }

    // Hand orientations without haptics, on a few targets.
    const float hands[][3] = {{90, 0, 0},       {0, 90, 0},    {0, -90, 0},      {30, -45, 20},
                              {-120, 60, -170}, {180, 0, 180}, {-45, 30, 10.5f}, {0, 0, 10}};
    const Vec3f someTargets[] = {{42, 0, 50}, {0, 0, 126.5f}, {-30, 50, 80}, {200, 0, 31.5f}};
    for (const auto& h : hands) {
        for (const Vec3f& t : someTargets) {
            // The eight orientations with four targets give 32 cases, all on arm 1.
            SolveCase c = atTarget(t);
            for (int i = 0; i < 3; ++i) {
                c.hand[i] = h[i];
            }
            cases.push_back(c);
        }
    }

    // Stylus rotations with haptics: none yet (all zero), identity, random, gimbal-locked.
    std::vector<std::vector<double>> rotations;
    rotations.push_back(std::vector<double>(16, 0.0));
    std::vector<double> identity(16, 0.0);
    identity[0] = identity[5] = identity[10] = identity[15] = 1;
    rotations.push_back(identity);
    double r[16];
    // With the middle angle at a quarter turn, cos(b) is nearly zero, so the first and third
    // angles turn about the same axis and cannot be told apart from the matrix.
    stylusRotation(r, 0, 1.5707963267948966, 0.4);
    // The vector copies the sixteen values, so r can be filled again for the next rotation.
    rotations.emplace_back(r, r + 16);
    stylusRotation(r, 3.141592653589793, 0, 0);
    rotations.emplace_back(r, r + 16);
    for (int i = 0; i < 8; ++i) {
        // The middle angle stays within 1.5 radians, short of the quarter turn at about 1.571, so
        // these random rotations are not exactly gimbal-locked.
        stylusRotation(r, 3.0 * unit(rng), 1.5 * unit(rng), 3.0 * unit(rng));
        rotations.emplace_back(r, r + 16);
    }
    int n = 0;
    for (const auto& rotation : rotations) {
        for (const Vec3f& t : someTargets) {
            // With four targets per rotation, n % 2 follows the target: the first and third go to
            // arm 1, the second and fourth to arm 2. n % 3 shifts by one with each rotation, so
            // every target meets both values of hand[2].
            SolveCase c = atTarget(t, n % 2 == 0 ? 1 : 2);
            c.haptics = 1;
            c.hand[2] = n % 3 == 0 ? 0.0f : 25.0f;
            for (int i = 0; i < 16; ++i) {
                c.rotation[i] = rotation[i];
            }
            cases.push_back(c);
            ++n;
        }
    }
    return cases;
}

std::vector<JointAngles> forwardCases() {
    std::vector<JointAngles> cases;
    // Fills the joints in index order without a bounds check, so a list must not hold more values
    // than there are joints; the calls below each give seven.
    auto pose = [](std::initializer_list<float> v) {
        JointAngles q;
        int j = 0;
        for (float a : v) {
            q[j++] = a;
        }
        return q;
    };
    cases.push_back(pose({0, 0, 0, 0, 0, 0, 0}));
    // Negative zeros compare equal to the pose above but can change the sign of zeros in the
    // frames, which the hex text shows.
    cases.push_back(pose({-0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f, -0.0f}));
    cases.push_back(pose({0, 90, 0, 0, 0, 0, 0}));
    cases.push_back(pose({90, 90, 0, 0, 0, 0, 0}));
    cases.push_back(pose({0, 0, 0, 90, 0, 0, 0}));
    cases.push_back(pose({0, 45, 0, 45, 0, 0, 0}));
    cases.push_back(pose({180, -180, 180, -180, 180, -180, 180}));
    cases.push_back(pose({-0.0f, 90, -0.0f, 0, 180, -0.0f, -180}));
    // Angles of many whole turns, such as 720 and 3600.5, stand beside values so small that they
    // nearly vanish.
    cases.push_back(pose({720, -1000, 3600.5f, 1e-30f, -1e-30f, 45, 1e4f}));
    std::mt19937 rng(977u);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    for (int i = 0; i < 60; ++i) {
        JointAngles q;
        for (int j = 0; j < 7; ++j) {
            q[j] = angle(rng);
        }
        // Some poses keep the last three joints at zero, as during the CCD passes.
        if (i % 3 == 0) {
            // Zeroed only after all seven draws, so each pose takes the same number of values from
            // the generator and later poses do not depend on this choice.
            q[E2] = q[W1] = q[W2] = 0;
        }
        cases.push_back(q);
    }
    return cases;
}

// A small set covering both arms, targets in and out of reach, a turned hand and a stylus. In the
// far case, 3e19 squared is 9e38, above the largest float of about 3.4e38.
std::vector<SolveCase> reportCases() {
    std::vector<SolveCase> cases;
    cases.push_back(atTarget({42, 0, 50}));
    cases.push_back(atTarget({0, 0, 126.5f}));
    cases.push_back(atTarget({200, 0, 31.5f}));
    cases.push_back(atTarget({-30, 50, 80}, 2));
    // So far out that the float squares of the distance overflow: the error must stay finite.
    cases.push_back(atTarget({3e19f, 0, 0}));
    SolveCase c = atTarget({20, -35, 90});
    c.hand[0] = 30;
    c.hand[1] = -45;
    c.hand[2] = 20;
    cases.push_back(c);
    // The only one of these cases with haptics on, so the only one for which applyCase puts a
    // stylus rotation and device positions into the scene.
    SolveCase h = atTarget({60, 20, 40}, 2);
    h.haptics = 1;
    stylusRotation(h.rotation, 0.3, -0.7, 1.1);
    h.device1 = Vec3d{1.5, -2.25, 300};
    h.device2 = Vec3d{-7, 0, 12.345};
    cases.push_back(h);
    return cases;
}

// The order of the tokens is the format, and decodeCase must read them in the same order. A case
// has 8 tokens without haptics and 30 with them, the extra ones being 16 rotation and 6 position
// doubles.
std::string encodeCase(const SolveCase& c) {
    std::string out;
    put(out, c.arm);
    put(out, c.haptics);
    put(out, c.target.x);
    put(out, c.target.y);
    put(out, c.target.z);
    for (float h : c.hand) {
        put(out, h);
    }
    if (c.haptics != 0) {
        for (double r : c.rotation) {
            put(out, r);
        }
        for (double v :
             {c.device1.x, c.device1.y, c.device1.z, c.device2.x, c.device2.y, c.device2.z}) {
            put(out, v);
        }
    }
    // Each put starts with a space, so the first character is dropped. The arm is always written,
    // so the string is never empty here.
    return out.substr(1);
}

// Returns true only if the line holds exactly one case. On false, c may be partly filled, so the
// caller should not use it.
bool decodeCase(const std::string& tokens, SolveCase& c) {
    std::istringstream in(tokens);
    // Restores the defaults first, so the stylus fields that a case without haptics leaves out do
    // not keep values from an earlier line.
    c = SolveCase{};
    if (!(in >> c.arm >> c.haptics) || !take(in, c.target.x) || !take(in, c.target.y) ||
        !take(in, c.target.z)) {
        return false;
    }
    for (float& h : c.hand) {
        if (!take(in, h)) {
            return false;
        }
    }
    if (c.haptics != 0) {
        for (double& r : c.rotation) {
            if (!take(in, r)) {
                return false;
            }
        }
        for (double* v :
             {&c.device1.x, &c.device1.y, &c.device1.z, &c.device2.x, &c.device2.y, &c.device2.z}) {
            if (!take(in, *v)) {
                return false;
            }
        }
    }
    std::string rest;
    // A further token means the line does not match its own haptics flag or carries extra data, so
    // it is refused; trailing blanks are accepted.
    return !(in >> rest);
}

std::string encodeAngles(const JointAngles& q) {
    std::string out;
    for (float a : q.v) {
        put(out, a);
    }
    return out.substr(1);
}

// Needs exactly one float token per joint. Joints read before a failure have already been
// overwritten in q.
bool decodeAngles(const std::string& tokens, JointAngles& q) {
    std::istringstream in(tokens);
    for (float& a : q.v) {
        if (!take(in, a)) {
            return false;
        }
    }
    std::string rest;
    return !(in >> rest);
}

std::string recordForward(const JointAngles& q) {
    resetAll();
    // The forward kinematics take their angles from the shared state, so these are set after the
    // reset, and the frames and points are read back before the next one.
    kinematics.ccdAngles = q;
    computeForwardKinematics();
    std::string out;
    for (const Matrix4f* f : {&scene.ccdUpperArmFrame, &scene.ccdLowerArmFrame,
                              &scene.ccdWristFrame, &scene.ccdHandFrame}) {
        for (float v : f->m) {
            put(out, v);
        }
    }
    const KinematicsState& k = kinematics;
    for (const Vec4f* p : {&k.upperArmBase, &k.lowerArmBase, &k.wristBase, &k.handBase}) {
        putPoint(out, *p);
    }
    resetAll();
    return out.substr(1);
}

// Gives the same form of result whether animate is set or not, so the two ways can be compared as
// strings. With animate set, stdout must not already be captured, because GoogleTest allows one
// capture at a time.
std::string recordSolve(const SolveCase& c, int animate) {
    applyCase(c);
    if (animate != 0) {
        // Text still buffered from before would otherwise land in the capture.
        std::fflush(stdout);
        testing::internal::CaptureStdout();
        solveArm(c.arm, 1);
        std::fflush(stdout);
        // The report is thrown away here; recordReport is the one that returns it.
        testing::internal::GetCapturedStdout();
    } else {
        solveArm(c.arm, 0);
    }
    return resultsOf(c);
}

// Runs the case one pass at a time instead of through solveArm. The result has the same form as
// that of recordSolve, so equal strings mean the same passes, angles and frames to the bit.
std::string recordStepped(const SolveCase& c) {
    applyCase(c);
    CcdStepper stepper;
    beginSolve(stepper, c.arm);
    // stepSolve does the work and returns true once the solve has ended, so the body is empty.
    while (!stepSolve(stepper)) {
    }
    // The solve is finished before the results are read, since resultsOf looks only at the shared
    // state and not at the stepper.
    finishSolve(stepper, 0);
    return resultsOf(c);
}

namespace {

// The result tokens of the solve just run, read from the state it left; resets the state.
std::string resultsOf(const SolveCase& c) {
    // A reference to the live state, not a copy, so every value must be written before the reset
    // at the end.
    const KinematicsState& k = kinematics;
    std::string out;
    put(out, lastSolvePasses());
    for (float a : k.ccdAngles.v) {
        put(out, a);
    }
    // Both the solver's working angles and those stored for the solved arm are recorded, so a
    // mistake in handing them over shows even when the solve itself is right.
    for (float a : (c.arm == 2 ? scene.arm2Angles : scene.arm1Angles).v) {
        put(out, a);
    }
    const Matrix4f& goal = c.arm == 2 ? k.arm2HandGoal : k.arm1HandGoal;
    for (int r = 0; r < 3; ++r) {
        for (int col = 0; col < 3; ++col) {
            // Takes the upper-left 3 by 3 part of the goal: row 1 reads elements 4, 5 and 6, and
            // the fourth column is skipped.
            put(out, goal[4 * r + col]);
        }
    }
    put(out, scene.handDirectionTip.x);
    put(out, scene.handDirectionTip.y);
    put(out, scene.handDirectionTip.z);
    putPoint(out, k.lowerArmBase);
    putPoint(out, k.wristBase);
    putPoint(out, k.handBase);
    // The last four elements of the frame are left out.
    for (int i = 0; i < 12; ++i) {
        put(out, scene.ccdHandFrame[i]);
    }
    resetAll();
    return out.substr(1);
}

} // namespace

// Returns the printed text itself rather than tokens, so a change of wording or rounding shows as
// well. As with an animated recordSolve, the caller must not be capturing stdout.
std::string recordReport(const SolveCase& c) {
    applyCase(c);
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    solveArm(c.arm, 1);
    std::fflush(stdout);
    const std::string text = testing::internal::GetCapturedStdout();
    resetAll();
    return text;
}

} // namespace tolvane::golden
