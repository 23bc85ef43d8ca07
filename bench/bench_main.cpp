// SPDX-License-Identifier: Apache-2.0
// The Tolvane benchmark: the CCD solver against Orocos KDL's LMA solver on the same targets, the
// forward kinematics of both, the reachability slice, the continuous-tracking frame and the frame
// budget; prints one table.
//
//   tolvane_bench [--own-share PERCENT] [--memory-frames N] [--replay-readings N]
//                 [--replay-seeks N]   the whole set (needs an X display)
//   tolvane_bench --profile-frames N   only N frames with every setting on (for callgrind)
//   tolvane_bench --solves-only        only the solver and slice rows and goals (no display
//                                      needed)
//   tolvane_bench --replay-peak FILE N replays FILE for N frames, prints the peak memory (KiB)
//   tolvane_bench --seek-peak FILE N   N random seeks in FILE: peak memory, readings, median, max
//   tolvane_bench --replay-only        only the replay rows (no display needed)
//   tolvane_bench --studio-only        only the studio rows: its frame and both idle CPUs
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/arm_solves.hpp"
#include "app/scene_state.hpp"
#include "bench/bench_targets.hpp"
#include "bench/chain_bound.hpp"
#include "bench/frame_bench.hpp"
#include "bench/kdl_peer.hpp"
#include "bench/replay_bench.hpp"
#include "bench/slice_bench.hpp"
#include "bench/studio_bench.hpp"
#include "bench/stylus_bench.hpp"
#include "kinematics/ccd_solver.hpp"
#include "kinematics/forward_kinematics.hpp"

using namespace tolvane;
using namespace tolvane::bench;

namespace {

// Several row labels spell this count out as 10,000, so a change here has to be made in those
// strings as well.
constexpr int kTargetCount = 10000;

// Built at the first call and shared from then on, so the solvers and the forward kinematics cases
// work on the same list. Callers fetch it before their timed loops, to keep its construction out
// of the figures.
const std::vector<PoseTarget>& poseTargets() {
    static const std::vector<PoseTarget> targets = makePoseTargets(kTargetCount);
    return targets;
}

KdlPeer& peer() {
    static KdlPeer p;
    return p;
}

// --- Google Benchmark cases --------------------------------------------------------------

void ForwardKinematics(benchmark::State& state) {
    const auto& targets = poseTargets();
    // The chain KDL evaluates: S1..E1 from the poses, the last three joints at rest.
    for (int j = 4; j < 7; ++j) {
        kinematics.ccdAngles[j] = 0.0f;
    }
    size_t i = 0;
    // The index wraps round by the modulo, so the library may choose any number of iterations,
    // more than there are targets included.
    for (auto _ : state) {
        const PoseTarget& t = targets[i++ % targets.size()];
        for (int j = 0; j < 4; ++j) {
            kinematics.ccdAngles[j] = t.angles[j];
        }
        computeForwardKinematics();
        // Marks the result as used; without it the compiler could drop work whose outcome nothing
        // reads.
        benchmark::DoNotOptimize(kinematics.wristBase);
    }
}

void KdlForwardKinematics(benchmark::State& state) {
    const auto& targets = poseTargets();
    size_t i = 0;
    for (auto _ : state) {
        Vec3f p = peer().forward(targets[i++ % targets.size()].angles);
        benchmark::DoNotOptimize(p);
    }
}

// One iteration stands for one frame in which both targets have moved. Each takes two targets in
// turn: 0 and 1, then 2 and 3, so with 10,000 targets the list starts over after 5,000 iterations.
void TrackingFrameBothArms(benchmark::State& state) {
    const auto& targets = poseTargets();
    size_t i = 0;
    for (auto _ : state) {
        scene.arm1Target = targets[i++ % targets.size()].target;
        scene.arm2Target = targets[i++ % targets.size()].target;
        solveArm(1, 0);
        solveArm(2, 0);
        benchmark::DoNotOptimize(scene.arm2Angles);
    }
}

void DisplayDefaultScene(benchmark::State& state) {
    resetSceneState();
    // The first frames are drawn outside the timed loop, so one-time costs of starting to draw do
    // not enter the mean.
    warmUpFrames(20);
    for (auto _ : state) {
        drawFrames(1);
    }
}

void DisplayEverySetting(benchmark::State& state) {
    resetSceneState();
    enableEverySetting();
    warmUpFrames(20);
    for (auto _ : state) {
        drawFrames(1);
    }
    // Puts the default scene back, so that whatever is measured next does not inherit the settings
    // switched on here.
    resetSceneState();
}

// The baseline that the two display cases are compared with in the table.
void EmptyFrame(benchmark::State& state) {
    for (auto _ : state) {
        drawEmptyFrames(1);
    }
}

// Collects the mean time per iteration of every case, in nanoseconds.
class CollectingReporter : public benchmark::BenchmarkReporter {
  public:
    std::map<std::string, double> nanoseconds;
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // The accumulated time is in seconds over all iterations: 2 s over 4,000,000
            // iterations gives 500 ns. For a case with UseManualTime it is the time that the case
            // reported itself.
            const double perIter = r.real_accumulated_time / double(r.iterations) * 1e9;
            // The library appends settings to the name after a slash, such as a minimum time or a
            // fixed iteration count. Cutting there gives back the name used at registration; a
            // name without a slash stays whole.
            const std::string name = r.benchmark_name().substr(0, r.benchmark_name().find('/'));
            nanoseconds[name] = perIter;
            std::fprintf(stderr, "  %-24s %14.1f ns\n", name.c_str(), perIter);
        }
    }
};

// --- Distribution over the 10,000 targets ------------------------------------------------

struct SolveStats {
    double meanUs = 0, p99Us = 0, maxUs = 0, successRate = 0, meanPasses = 0;
};

// Takes the times by value because it sorts them. There must be at least one: the means divide by
// the size, and the maximum is the last element.
SolveStats statsOf(std::vector<double> us, long reached, long passes) {
    SolveStats s;
    for (double v : us) {
        s.meanUs += v;
    }
    s.meanUs /= double(us.size());
    std::sort(us.begin(), us.end());
    // The index is rounded down: for 10,000 times, 0.99 x 9,999 is 9,899.01, so element 9,899 is
    // taken and 100 slower solves lie above it.
    s.p99Us = us[size_t(0.99 * double(us.size() - 1))];
    s.maxUs = us.back();
    s.successRate = 100.0 * double(reached) / double(us.size());
    s.meanPasses = double(passes) / double(us.size());
    return s;
}

// Uses the steady clock, which adjustments of the system time do not move. Being a template, it
// calls the lambda directly, without the cost of a type-erased call inside the timed stretch.
template <typename Solve> double timeUs(Solve solve) {
    const auto t0 = std::chrono::steady_clock::now();
    solve();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

// The solvers on every target, and the fixed out-of-reach target, side by side in one loop, so
// that every figure compared in the table comes from the same stretch of time on a machine whose
// speed may drift: Tolvane, KDL with its default tolerance and KDL stopping at 0.1 cm (Tolvane's
// own success test), taking turns going first. Only the solves are timed; whether each reached
// its target, and how many iterations it used, is read afterwards.
struct SideBySide {
    SolveStats ours, kdl, kdlMatched;
    double outOfReachUs = 0; // mean time of the fixed target's solve
    // The solves that run all 201 passes (no repeating cycle cut them short), each timed three
    // times in the loop and the fastest kept, so that an interruption does not decide the maximum.
    std::vector<double> limitRunUs;
    std::vector<size_t> limitRunTargets; // their indices among the targets
};

// Reads the wrist position that the latest solve left in the shared kinematics state, so it has to
// be called before another solve overwrites it.
bool tolvaneReached(const Vec3f& target) {
    const Vec4f& w = kinematics.wristBase;
    const double dx = w.x - target.x, dy = w.y - target.y, dz = w.z - target.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) < 0.1;
}

// Solves by way of arm 1's target in the scene, as TrackingFrameBothArms does. The resulting pose
// stays in kinematics, where tolvaneReached, describeLimitRuns and measureSolvers pick it up.
void solveTolvane(const Vec3f& target) {
    scene.arm1Target = target;
    solveArm(1, 0);
}

// One solver's timings, successes and iterations over the targets.
struct Tally {
    std::vector<double> us;
    long reached = 0, iterations = 0;
    SolveStats stats() const { return statsOf(us, reached, iterations); }
};

void timePeer(KdlPeer& solver, const Vec3f& target, Tally& tally) {
    PeerSolve last;
    // Only the solve runs between the clock readings; storing the time, and asking whether the
    // target was reached, come after the clock has stopped.
    tally.us.push_back(timeUs([&] { last = solver.solve(target); }));
    tally.reached += solver.reaches(target) ? 1 : 0;
    tally.iterations += last.iterations;
}

SideBySide measureSideBySide() {
    const auto& targets = poseTargets();
    // Level with the shoulder and 200 cm out along x. The row that prints its time spells these
    // coordinates out in its label.
    const Vec3f outOfReach{200, 0, kArm1Model.lengths[0]};
    KdlPeer matched(0.1);
    Tally ours, kdl, kdlMatched;
    SideBySide m;
    for (size_t i = 0; i < targets.size(); ++i) {
        const Vec3f& target = targets[i].target;
        for (size_t turn = 0; turn < 3; ++turn) { // the solvers take turns going first
            // The sum rotates the order. For target 0 it is KDL, KDL at 0.1 cm, Tolvane; for
            // target 1, KDL at 0.1 cm, Tolvane, KDL; for target 2, Tolvane first. So no solver
            // always runs on caches that another has just filled.
            switch ((turn + i) % 3) {
            case 0:
                timePeer(peer(), target, kdl);
                break;
            case 1:
                timePeer(matched, target, kdlMatched);
                break;
            default: {
                const double us = timeUs([&] { solveTolvane(target); });
                ours.us.push_back(us);
                // Success and passes are read here, ahead of the repeats below, so that they
                // belong to the solve that was timed.
                ours.reached += tolvaneReached(target) ? 1 : 0;
                ours.iterations += lastSolvePasses();
                if (lastSolvePassesRun() == 201) {
                    double best = us;
                    // Two repeats make three timings with the first. The fastest goes only into
                    // the list of 201-pass solves; the general statistics keep the first timing,
                    // so every target counts once there.
                    for (int again = 0; again < 2; ++again) {
                        best = std::min(best, timeUs([&] { solveTolvane(target); }));
                    }
                    m.limitRunUs.push_back(best);
                    m.limitRunTargets.push_back(i);
                }
            }
            }
        }
        // Runs once per target, outside the rotation, which is why the sum is divided by the
        // number of targets at the end.
        m.outOfReachUs += timeUs([&] { solveTolvane(outOfReach); });
    }
    m.ours = ours.stats();
    m.kdl = kdl.stats();
    m.kdlMatched = kdlMatched.stats();
    m.outOfReachUs /= double(targets.size());
    return m;
}

// Works on its own copy, as it sorts. For an even count it takes the upper of the two middle
// values, so 1, 2, 3, 4 gives 3; an empty list gives 0.
double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double maximum(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Where the 201-pass solves' targets lie, and the pose each solve ends in (stderr).
void describeLimitRuns(const std::vector<size_t>& indices) {
    // With no such solve there is no first, last or middle element for the summary to read.
    if (indices.empty()) {
        return;
    }
    const auto& targets = poseTargets();
    std::vector<double> reach, height, s2, e1;
    int s3Zero = 0, s3Straight = 0;
    for (size_t i : indices) {
        const Vec3f& t = targets[i].target;
        // The shoulder is taken to lie on the z axis at the height of the first link, so that
        // length is subtracted from z. A target at x 3, y 4 and that height is 5 cm away.
        reach.push_back(std::sqrt(t.x * t.x + t.y * t.y +
                                  (t.z - double(kArm1Model.lengths[0])) *
                                      (t.z - double(kArm1Model.lengths[0]))));
        height.push_back(t.z);
        // The poses were not kept from the timed loop, so each target is solved again here; this
        // replaces arm 1's target and the pose in kinematics.
        solveTolvane(t);
        const JointAngles& q = kinematics.ccdAngles;
        s2.push_back(q[S2]);
        e1.push_back(q[E1]);
        s3Zero += std::fabs(q[S3]) < 1.0f ? 1 : 0;
        s3Straight += std::fabs(q[S3]) > 179.0f ? 1 : 0;
    }
    // Each list is sorted on its own to give its smallest, largest and middle value. From here on,
    // equal positions in two lists no longer mean the same target.
    for (auto* v : {&reach, &height, &s2, &e1}) {
        std::sort(v->begin(), v->end());
    }
    const size_t n = indices.size(), mid = n / 2;
    const long high = std::count_if(height.begin(), height.end(), [](double z) { return z > 119; });
    std::fprintf(stderr,
                 "201-pass solves: %zu; targets %.1f to %.1f cm from the shoulder (median %.1f), "
                 "z %.1f to %.1f cm (above 119 cm: %ld); they end with S2 %.1f to %.1f degrees "
                 "(median %.1f), E1 %.1f to %.1f (median %.1f), S3 near 0 in %d, near 180 in %d\n",
                 n, reach.front(), reach.back(), reach[mid], height.front(), height.back(), high,
                 s2.front(), s2.back(), s2[mid], e1.front(), e1.back(), e1[mid], s3Zero,
                 s3Straight);
}

// A second figure of 0 or less means there is nothing to compare with: its column and the ratio
// stay blank, which also avoids a division by zero. Callers pass 0 for a measure that has no
// counterpart.
void row(const char* what, double ours, double theirs, const char* unit) {
    if (theirs > 0) {
        std::printf("| %-46s | %12.2f %-3s | %12.2f %-3s | %8.3f |\n", what, ours, unit, theirs,
                    unit, ours / theirs);
    } else {
        std::printf("| %-46s | %12.2f %-3s | %16s | %8s |\n", what, ours, unit, "", "");
    }
}

void goal(const char* what, double ratio, double limit) {
    std::printf("- %s: %.3f, %s\n", what, ratio, ratio <= limit ? "met" : "NOT met");
}

// The first match wins. A name that stands last, with no value after it, is not matched and gives
// the fallback; a value that does not begin with a number reads as 0.
long argValue(int argc, char** argv, const char* name, long fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return std::strtol(argv[i + 1], nullptr, 10);
        }
    }
    return fallback;
}

double argDouble(int argc, char** argv, const char* name, double fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return std::strtod(argv[i + 1], nullptr);
        }
    }
    return fallback;
}

// The solver's figures: the side-by-side loop, then the chain bound, in one stretch.
struct SolverFigures {
    SideBySide solves;
    double limitMedianUs = 0, limitMaxUs = 0; // the solves running all 201 passes
    double boundUs = 0;                       // the dependent-chain bound of a 201-pass solve
};

SolverFigures measureSolvers() {
    std::fprintf(stderr, "Solving %d targets with each solver...\n", kTargetCount);
    // The scene is reset before and after, so the solves start from the default state and leave
    // none of their targets behind.
    resetSceneState();
    SolverFigures f;
    f.solves = measureSideBySide();
    f.limitMedianUs = median(f.solves.limitRunUs);
    f.limitMaxUs = maximum(f.solves.limitRunUs);
    describeLimitRuns(f.solves.limitRunTargets);
    // The chain is timed at the pose a 201-pass solve ends in, towards its target.
    Vec3f target{200, 0, kArm1Model.lengths[0]};
    if (!f.solves.limitRunTargets.empty()) {
        target = poseTargets()[f.solves.limitRunTargets.front()].target;
    }
    // Must come just before the chain measurement, which is handed the joint angles that this
    // solve leaves in kinematics.
    solveTolvane(target);
    std::fprintf(stderr, "Measuring the dependent chain of a pass...\n");
    const ChainBound chain = measureChainBound(target, &kinematics.ccdAngles[S1]);
    for (const ChainStep& step : chain.steps) {
        std::fprintf(stderr, "  %-48s %d x %8.2f ns\n", step.name.c_str(), step.perPass,
                     step.latencyNs);
    }
    std::fprintf(stderr, "  %-48s     %8.2f ns\n", "one pass", chain.passNs);
    // Nanoseconds for one pass, times 201 passes, in microseconds: 50 ns a pass gives 10.05 us.
    f.boundUs = chain.passNs * 201 / 1000.0;
    resetSceneState();
    return f;
}

void printHeader() {
    std::printf("| %-46s | %16s | %16s | %8s |\n", "measure", "Tolvane", "KDL", "ratio");
    // The dashes cover each column with its two spaces: 46 + 2, 16 + 2 and 8 + 2. A figure in
    // row() fills the same 16 characters, 12 for the number, a space and 3 for the unit.
    std::printf("|%s|%s|%s|%s|\n", std::string(48, '-').c_str(), std::string(18, '-').c_str(),
                std::string(18, '-').c_str(), std::string(10, '-').c_str());
}

void printSolverRows(const SolverFigures& f) {
    const SolveStats& ours = f.solves.ours;
    const SolveStats& kdl = f.solves.kdl;
    const SolveStats& matched = f.solves.kdlMatched;
    row("solve, mean (10,000 random-pose targets)", ours.meanUs, kdl.meanUs, "us");
    row("solve, p99", ours.p99Us, kdl.p99Us, "us");
    row("solve, max", ours.maxUs, kdl.maxUs, "us");
    row("success rate (wrist centre within 0.1 cm)", ours.successRate, kdl.successRate, "%");
    row("mean passes (KDL: LMA iterations)", ours.meanPasses, kdl.meanPasses, "");
    row("solve, mean vs KDL stopping at 0.1 cm", ours.meanUs, matched.meanUs, "us");
    row("solve, p99 vs KDL stopping at 0.1 cm", ours.p99Us, matched.p99Us, "us");
    row("success rate vs KDL stopping at 0.1 cm", ours.successRate, matched.successRate, "%");
    row("mean passes vs KDL stopping at 0.1 cm", ours.meanPasses, matched.meanPasses, "");
    row("solves running all 201 passes (of 10,000)", double(f.solves.limitRunUs.size()), 0, "");
    row("201-pass solves, median vs KDL mean solve", f.limitMedianUs, kdl.meanUs, "us");
    row("201-pass solves, max vs KDL mean solve", f.limitMaxUs, kdl.meanUs, "us");
    row("201-pass solves, max vs KDL p99 solve", f.limitMaxUs, kdl.p99Us, "us");
    row("dependent-chain bound per 201-pass solve", f.boundUs, 0, "us");
    row("201-pass solves, median vs chain bound", f.limitMedianUs, f.boundUs, "us");
    row("out-of-reach (200, 0, 31.5) vs KDL mean solve", f.solves.outOfReachUs, kdl.meanUs, "us");
}

// The slice rows; `frameUs` is a drawn frame's time, 0 when no frame was drawn.
void printSliceRows(const SliceSet& s, double frameUs) {
    char label[64];
    const SliceFigures* rows[] = {&s.horizontal, &s.vertical, &s.hardest};
    const char* names[] = {"horizontal", "vertical", "hardest"};
    for (int i = 0; i < 3; ++i) {
        // One buffer serves both labels, since row() prints each before the next is written.
        std::snprintf(label, sizeof label, "64 x 64 slice (%s), total CPU", names[i]);
        row(label, rows[i]->totalMs, 0, "ms");
        std::snprintf(label, sizeof label, "%s slice, longest call%s", names[i],
                      frameUs > 0 ? " vs drawn frame" : "");
        // The frame time goes from microseconds to milliseconds to match the slice's; when it is
        // 0, row() leaves the comparison blank and the label above drops its ending.
        row(label, rows[i]->longestMs, frameUs / 1000.0, "ms");
    }
}

void printSliceGoals(const SliceSet& s) {
    // The hardest slice is left out of the total, as the goal's text says, but it does count in
    // the longest call below.
    const double total = std::max(s.horizontal.totalMs, s.vertical.totalMs);
    goal("64 x 64 slice (horizontal, vertical), total CPU in ms <= 200", total, 200);
    const double longest =
        std::max({s.horizontal.longestMs, s.vertical.longestMs, s.hardest.longestMs});
    goal("longest budgeted slice call (any of the three), in ms <= 8", longest, 8);
}

void printGoals(const SolverFigures& f) {
    std::printf("\nGoals (ratios from this run):\n");
    goal("median 201-pass solve <= 1.3 x dependent-chain bound", f.limitMedianUs / f.boundUs, 1.3);
    goal("slowest 201-pass solve <= KDL's p99 solve", f.limitMaxUs / f.solves.kdl.p99Us, 1.0);
    goal("mean solve <= 0.3 x KDL's mean solve", f.solves.ours.meanUs / f.solves.kdl.meanUs, 0.3);
}

// The replay's rows.
void printReplayRows(const ReplayPeaks& replay, long readings) {
    for (const TableRow& r : replayRows(replay, readings)) {
        row(r.label.c_str(), r.ours, r.theirs, r.unit);
    }
}

void printStudioRows(const StudioFigures& f) {
    row("studio frame, panels open, vs viewer frame", f.studioFrameUs, f.viewerFrameUs, "us");
    // The shares are fractions of a core, shown as percentages: 0.02 prints as 2. The goals below
    // compare the fractions themselves.
    row("idle CPU, studio vs viewer (% of a core)", 100 * f.studioIdleCpu, 100 * f.viewerIdleCpu,
        "%");
    row("CPU, studio, styluses detached vs attached", 100 * f.detachedIdleCpu, 100 * f.attachedCpu,
        "%");
    row("longest frame, both arms solving vs one", f.bothSolvingUs, f.oneSolvingUs, "us");
}

void printStudioGoals(const StudioFigures& f) {
    goal("studio frame with its panels <= 1.2 x the viewer's frame",
         f.studioFrameUs / f.viewerFrameUs, 1.2);
    goal("studio idle CPU <= 0.02 of a core", f.studioIdleCpu, 0.02);
    // A negative share is the mark for a measurement that did not take place; passed to goal() it
    // would fall below the limit and print as met.
    if (f.detachedIdleCpu < 0) {
        std::printf("- studio idle CPU after both styluses are detached: not measured (the "
                    "detaches were not seen)\n");
    } else {
        goal("studio idle CPU after both styluses are detached <= 0.02 of a core",
             f.detachedIdleCpu, 0.02);
    }
    goal("longest frame, both arms solving at once <= 1.1 x one arm solving",
         f.bothSolvingUs / f.oneSolvingUs, 1.1);
}

bool hasFlag(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Comes before all else, so that a process started as a child opens no window and builds no
    // targets. A negative result means that this is an ordinary run.
    if (const int child = runReplayChild(argc, argv); child >= 0) { // of the replay rows
        return child;
    }
    const long profileFrames = argValue(argc, argv, "--profile-frames", 0);
    if (profileFrames > 0) {
        openBenchWindow();
        enableEverySetting();
        warmUpFrames(30); // not collected: only drawFrames is
        drawFrames(profileFrames);
        return 0;
    }
    const long memoryFrames = argValue(argc, argv, "--memory-frames", 100000);
    // The -1 means not given: the two share rows are printed only for values from 0 up.
    const double ownShare = argDouble(argc, argv, "--own-share", -1);
    const double deviceShare = argDouble(argc, argv, "--device-share", -1);
    const long replayReadings = argValue(argc, argv, "--replay-readings", 10000000);
    const long replaySeeks = argValue(argc, argv, "--replay-seeks", 1000);
    if (hasFlag(argc, argv, "--replay-only")) { // the replay rows alone, no display needed
        // The program's own path is handed over with the counts. Here and in the other modes,
        // measuring is finished before the header is printed, and progress goes to standard error,
        // so the table on standard output stays in one piece.
        const ReplayPeaks replay = measureReplayPeaks(argv[0], replayReadings, replaySeeks);
        printHeader();
        printReplayRows(replay, replayReadings);
        goal(seekGoalLabel(replayReadings).c_str(), replay.longSeeks.maxUs / kSeekGoalUs, 1.0);
        return 0;
    }

    if (hasFlag(argc, argv, "--solves-only")) { // the solver rows alone, no display needed
        const SolverFigures solvers = measureSolvers();
        std::fprintf(stderr, "Computing reachability slices...\n");
        const SliceSet slices = measureSlices();
        printHeader();
        printSolverRows(solvers);
        // The 0 says that no frame was drawn in this mode, so the longest calls are listed without
        // a comparison.
        printSliceRows(slices, 0);
        printGoals(solvers);
        printSliceGoals(slices);
        return 0;
    }

    // Everything from here on draws, or may draw, so the modes that need no display have already
    // returned.
    openBenchWindow();
    if (hasFlag(argc, argv, "--studio-only")) { // the studio rows alone
        const StudioFigures studio = measureStudio(500, 5.0);
        printHeader();
        printStudioRows(studio);
        std::printf("\nGoals (ratios from this run):\n");
        printStudioGoals(studio);
        return 0;
    }
    // Builds the targets now, so that none of the registered cases pays for it.
    poseTargets();

    benchmark::RegisterBenchmark("ForwardKinematics", ForwardKinematics);
    benchmark::RegisterBenchmark("KdlForwardKinematics", KdlForwardKinematics);
    benchmark::RegisterBenchmark("TrackingFrameBothArms", TrackingFrameBothArms);
    benchmark::RegisterBenchmark("StylusFrameTwoControllers", StylusFrameTwoControllers);
    benchmark::RegisterBenchmark("StylusFrameSpacemouseEvent", StylusFrameSpacemouseEvent)
        ->UseManualTime();
    benchmark::RegisterBenchmark("StylusFrameSpacemouseIdle", StylusFrameSpacemouseIdle)
        ->UseManualTime();
    // Fixed at one iteration, where the library would otherwise repeat the case until enough time
    // had been gathered.
    benchmark::RegisterBenchmark("StylusFrameSpacemouseFlood", StylusFrameSpacemouseFlood)
        ->UseManualTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("DisplayDefaultScene", DisplayDefaultScene)->MinTime(2.0);
    benchmark::RegisterBenchmark("DisplayEverySetting", DisplayEverySetting)->MinTime(2.0);
    benchmark::RegisterBenchmark("EmptyFrame", EmptyFrame)->MinTime(2.0);
    // The library is shown only the program's name, so it does not try to parse this program's own
    // options.
    int benchArgc = 1;
    benchmark::Initialize(&benchArgc, argv);
    CollectingReporter reporter;
    std::fprintf(stderr, "Running benchmark cases:\n");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& ns = reporter.nanoseconds;

    const SolverFigures solvers = measureSolvers();
    std::fprintf(stderr, "Computing reachability slices...\n");
    const SliceSet slices = measureSlices();

    std::fprintf(stderr, "Drawing %ld frames for the memory figures...\n", memoryFrames);
    resetSceneState();
    enableEverySetting();
    drawFrames(10000);
    currentMemory(); // the first reading's own allocations are not the frames'
    const Memory after10k = currentMemory();
    // Only the remainder is drawn: the default of 100,000 adds 90,000 frames to the first 10,000.
    // For 10,000 or fewer nothing is added, and the two readings follow one another directly.
    drawFrames(memoryFrames > 10000 ? memoryFrames - 10000 : 0);
    const Memory afterAll = currentMemory();

    std::fprintf(stderr, "Replaying 100 and %ld stylus readings...\n", replayReadings);
    const ReplayPeaks replay = measureReplayPeaks(argv[0], replayReadings, replaySeeks);

    std::fprintf(stderr, "Drawing studio and viewer frames, then idling each...\n");
    // The memory run left every setting on; the studio and viewer frames are to start from the
    // default scene.
    resetSceneState();
    const StudioFigures studio = measureStudio(500, 5.0);

    printHeader();
    printSolverRows(solvers);
    row("continuous-tracking frame, both arms", ns["TrackingFrameBothArms"] / 1000.0, 0, "us");
    row("two live styluses frame vs tracking frame", ns["StylusFrameTwoControllers"] / 1000.0,
        ns["TrackingFrameBothArms"] / 1000.0, "us");
    row("3-D mouse (an event) + controller vs tracking", ns["StylusFrameSpacemouseEvent"] / 1000.0,
        ns["TrackingFrameBothArms"] / 1000.0, "us");
    row("3-D mouse (no event) + controller vs tracking", ns["StylusFrameSpacemouseIdle"] / 1000.0,
        ns["TrackingFrameBothArms"] / 1000.0, "us");
    // Dividing by 100,000 does two things at once, taking one hundredth and turning nanoseconds
    // into microseconds: a frame of 5,000,000 ns gives 50 us.
    row("3-D mouse (an event) + pad vs 1 % of a frame", ns["StylusFrameSpacemouseEvent"] / 1000.0,
        ns["DisplayEverySetting"] / 100000.0, "us");
    row("worst frame, 100,000-packet flood vs an event", ns["StylusFrameSpacemouseFlood"] / 1000.0,
        ns["StylusFrameSpacemouseEvent"] / 1000.0, "us");
    row("forward kinematics, one evaluation", ns["ForwardKinematics"], ns["KdlForwardKinematics"],
        "ns");
    printSliceRows(slices, ns["DisplayDefaultScene"] / 1000.0);
    row("frame, default scene vs empty frame", ns["DisplayDefaultScene"] / 1000.0,
        ns["EmptyFrame"] / 1000.0, "us");
    row("frame, every setting on vs empty frame", ns["DisplayEverySetting"] / 1000.0,
        ns["EmptyFrame"] / 1000.0, "us");
    if (ownShare >= 0) {
        row("own code share, frame with every setting on", ownShare, 0, "%");
    }
    if (deviceShare >= 0) {
        row("stand-in device library share, same frame", deviceShare, 0, "%");
    }
    row("resident memory after 10,000 frames", double(after10k.residentKiB), 0, "KiB");
    char label[64];
    std::snprintf(label, sizeof label, "resident memory after %ld frames vs 10,000", memoryFrames);
    row(label, double(afterAll.residentKiB), double(after10k.residentKiB), "KiB");
    row("peak resident memory at the end", double(afterAll.peakKiB), 0, "KiB");
    printReplayRows(replay, replayReadings);
    printStudioRows(studio);
    printGoals(solvers);
    printSliceGoals(slices);
    goal("3-D mouse (an event each frame) and controller frame <= 0.25 x tracking frame",
         ns["StylusFrameSpacemouseEvent"] / ns["TrackingFrameBothArms"], 0.25);
    // The limit of 1 is on the ratio to a hundredth of a frame: 30,000 ns against a frame of
    // 5,000,000 ns is 30,000 / 50,000, or 0.6, and is met.
    goal("3-D mouse (an event each frame) and controller frame <= 1 % of a drawn frame",
         ns["StylusFrameSpacemouseEvent"] / (0.01 * ns["DisplayEverySetting"]), 1.0);
    goal(seekGoalLabel(replayReadings).c_str(), replay.longSeeks.maxUs / kSeekGoalUs, 1.0);
    printStudioGoals(studio);
    return 0;
}
