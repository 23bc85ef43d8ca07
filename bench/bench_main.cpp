// The Tolvane benchmark: the CCD solver against Orocos KDL's LMA solver on the same targets, the
// forward kinematics of both, the continuous-tracking frame and the frame budget; prints one table.
//
//   tolvane_bench [--own-share PERCENT] [--memory-frames N]   the whole set (needs an X display)
//   tolvane_bench --profile-frames N   only N frames with every setting on (for callgrind)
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

#include "app/scene_state.hpp"
#include "bench/bench_targets.hpp"
#include "bench/frame_bench.hpp"
#include "bench/kdl_peer.hpp"
#include "bench/stylus_bench.hpp"
#include "kinematics/ccd_solver.hpp"
#include "kinematics/forward_kinematics.hpp"

using namespace tolvane;
using namespace tolvane::bench;

namespace {

constexpr int kTargetCount = 10000;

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
    for (auto _ : state) {
        const PoseTarget& t = targets[i++ % targets.size()];
        for (int j = 0; j < 4; ++j) {
            kinematics.ccdAngles[j] = t.angles[j];
        }
        computeForwardKinematics();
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
    resetSceneState();
}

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
            const double perIter = r.real_accumulated_time / double(r.iterations) * 1e9;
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

SolveStats statsOf(std::vector<double> us, long reached, long passes) {
    SolveStats s;
    for (double v : us) {
        s.meanUs += v;
    }
    s.meanUs /= double(us.size());
    std::sort(us.begin(), us.end());
    s.p99Us = us[size_t(0.99 * double(us.size() - 1))];
    s.maxUs = us.back();
    s.successRate = 100.0 * double(reached) / double(us.size());
    s.meanPasses = double(passes) / double(us.size());
    return s;
}

template <typename Solve> double timeUs(Solve solve) {
    const auto t0 = std::chrono::steady_clock::now();
    solve();
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count();
}

// Both solvers on every target, and two fixed 201-pass targets, side by side in one loop, so
// that every figure compared in the table comes from the same stretch of time on a machine
// whose speed may drift. Only the solves are timed; whether each reached its target, and how
// many iterations it used, is read afterwards.
struct SideBySide {
    SolveStats ours, kdl;
    double slowestLimitUs = 0, outOfReachUs = 0; // mean time of each fixed target's solve
};

bool tolvaneReached(const Vec3f& target) {
    const Vec4f& w = kinematics.wristBase;
    const double dx = w.x - target.x, dy = w.y - target.y, dz = w.z - target.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz) < 0.1;
}

void solveTolvane(const Vec3f& target) {
    scene.arm1Target = target;
    solveArm(1, 0);
}

SideBySide measureSideBySide(const Vec3f& slowestLimit) {
    const auto& targets = poseTargets();
    const Vec3f outOfReach{200, 0, 31.5f};
    std::vector<double> ours, kdl;
    ours.reserve(targets.size());
    kdl.reserve(targets.size());
    long oursReached = 0, oursPasses = 0, kdlReached = 0, kdlPasses = 0;
    SideBySide m;
    for (size_t i = 0; i < targets.size(); ++i) {
        const Vec3f& target = targets[i].target;
        for (int turn = 0; turn < 2; ++turn) { // the two solvers take turns going first
            if ((turn + i) % 2 == 0) {
                PeerSolve last;
                kdl.push_back(timeUs([&] { last = peer().solve(target); }));
                kdlReached += peer().reaches(target) ? 1 : 0;
                kdlPasses += last.iterations;
            } else {
                ours.push_back(timeUs([&] { solveTolvane(target); }));
                oursReached += tolvaneReached(target) ? 1 : 0;
                oursPasses += lastSolvePasses();
            }
        }
        m.slowestLimitUs += timeUs([&] { solveTolvane(slowestLimit); });
        m.outOfReachUs += timeUs([&] { solveTolvane(outOfReach); });
    }
    m.ours = statsOf(ours, oursReached, oursPasses);
    m.kdl = statsOf(kdl, kdlReached, kdlPasses);
    m.slowestLimitUs /= double(targets.size());
    m.outOfReachUs /= double(targets.size());
    return m;
}

// The target, among those that run to the 201-pass limit, whose solve takes longest (the
// fastest of three timings of each, so that a preempted run does not decide it).
Vec3f slowestLimitTarget() {
    Vec3f slowest{200, 0, 31.5f};
    double slowestUs = -1;
    for (const PoseTarget& t : poseTargets()) {
        scene.arm1Target = t.target;
        solveArm(1, 0);
        if (lastSolvePasses() <= 200) {
            continue;
        }
        double best = 1e300;
        for (int run = 0; run < 3; ++run) {
            const auto t0 = std::chrono::steady_clock::now();
            solveArm(1, 0);
            const auto t1 = std::chrono::steady_clock::now();
            best = std::min(best, std::chrono::duration<double, std::micro>(t1 - t0).count());
        }
        if (best > slowestUs) {
            slowestUs = best;
            slowest = t.target;
        }
    }
    return slowest;
}

void row(const char* what, double ours, double theirs, const char* unit) {
    if (theirs > 0) {
        std::printf("| %-46s | %12.2f %-3s | %12.2f %-3s | %8.3f |\n", what, ours, unit, theirs,
                    unit, ours / theirs);
    } else {
        std::printf("| %-46s | %12.2f %-3s | %16s | %8s |\n", what, ours, unit, "", "");
    }
}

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

} // namespace

int main(int argc, char** argv) {
    const long profileFrames = argValue(argc, argv, "--profile-frames", 0);
    if (profileFrames > 0) {
        openBenchWindow();
        enableEverySetting();
        warmUpFrames(30); // not collected: only drawFrames is
        drawFrames(profileFrames);
        return 0;
    }
    const long memoryFrames = argValue(argc, argv, "--memory-frames", 100000);
    const double ownShare = argDouble(argc, argv, "--own-share", -1);
    const double deviceShare = argDouble(argc, argv, "--device-share", -1);

    openBenchWindow();
    poseTargets();
    const Vec3f limitTarget = slowestLimitTarget();

    benchmark::RegisterBenchmark("ForwardKinematics", ForwardKinematics);
    benchmark::RegisterBenchmark("KdlForwardKinematics", KdlForwardKinematics);
    benchmark::RegisterBenchmark("TrackingFrameBothArms", TrackingFrameBothArms);
    benchmark::RegisterBenchmark("StylusFrameTwoControllers", StylusFrameTwoControllers);
    benchmark::RegisterBenchmark("DisplayDefaultScene", DisplayDefaultScene)->MinTime(2.0);
    benchmark::RegisterBenchmark("DisplayEverySetting", DisplayEverySetting)->MinTime(2.0);
    benchmark::RegisterBenchmark("EmptyFrame", EmptyFrame)->MinTime(2.0);
    int benchArgc = 1;
    benchmark::Initialize(&benchArgc, argv);
    CollectingReporter reporter;
    std::fprintf(stderr, "Running benchmark cases:\n");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& ns = reporter.nanoseconds;

    std::fprintf(stderr, "Solving %d targets with each solver...\n", kTargetCount);
    resetSceneState();
    const SideBySide solves = measureSideBySide(limitTarget);
    const SolveStats& ours = solves.ours;
    const SolveStats& kdl = solves.kdl;

    std::fprintf(stderr, "Drawing %ld frames for the memory figures...\n", memoryFrames);
    resetSceneState();
    enableEverySetting();
    drawFrames(10000);
    currentMemory(); // the first reading's own allocations are not the frames'
    const Memory after10k = currentMemory();
    drawFrames(memoryFrames > 10000 ? memoryFrames - 10000 : 0);
    const Memory afterAll = currentMemory();

    std::printf("| %-46s | %16s | %16s | %8s |\n", "measure", "Tolvane", "KDL", "ratio");
    std::printf("|%s|%s|%s|%s|\n", std::string(48, '-').c_str(), std::string(18, '-').c_str(),
                std::string(18, '-').c_str(), std::string(10, '-').c_str());
    row("solve, mean (10,000 random-pose targets)", ours.meanUs, kdl.meanUs, "us");
    row("solve, p99", ours.p99Us, kdl.p99Us, "us");
    row("solve, max", ours.maxUs, kdl.maxUs, "us");
    row("success rate (wrist centre within 0.1 cm)", ours.successRate, kdl.successRate, "%");
    row("mean passes (KDL: LMA iterations)", ours.meanPasses, kdl.meanPasses, "");
    row("slowest 201-pass solve vs KDL mean solve", solves.slowestLimitUs, kdl.meanUs, "us");
    row("out-of-reach (200, 0, 31.5) vs KDL mean solve", solves.outOfReachUs, kdl.meanUs, "us");
    row("continuous-tracking frame, both arms", ns["TrackingFrameBothArms"] / 1000.0, 0, "us");
    row("two live styluses frame vs tracking frame", ns["StylusFrameTwoControllers"] / 1000.0,
        ns["TrackingFrameBothArms"] / 1000.0, "us");
    row("forward kinematics, one evaluation", ns["ForwardKinematics"], ns["KdlForwardKinematics"],
        "ns");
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
    return 0;
}
