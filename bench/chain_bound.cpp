// SPDX-License-Identifier: Apache-2.0
// The dependent-chain bound. A pass of the solver is one chain of steps, each waiting on the
// result of the one before: the upper arm after S1 and S2, the target's direction in its frame,
// the elbow's aim, the wrist centre, the wrist's direction from the shoulder, the cosine and axis
// of the turn, the turned upper arm and the shoulder's aim, whose trig starts the next pass. Each
// step is timed alone, in a long loop whose every run takes the inputs that the step waits for
// from the outputs of the run before, with the same inline code and compiler options as the
// solver; the loop's own tie (the sum of the outputs times zero, added to each input), timed with a
// step that copies its inputs, is taken off. Inputs the step does not wait for in a pass (the
// frame of the upper arm for the wrist centre, say) stay fixed, as in the pass.
#include "bench/chain_bound.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "app/scene_state.hpp"
#include "kinematics/chain_steps.hpp"
#include "kinematics/trig_kernels.hpp"

namespace tolvane::bench {

namespace {

constexpr int kLoopSteps = 200000;
constexpr int kRuns = 9;

// ns per run of `step` (K inputs, M outputs) in a dependent loop, best of kRuns.
template <int K, int M, typename Step> double loopNs(const float (&start)[K], Step step) {
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run) {
        float tie = 0.0f;
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kLoopSteps; ++i) {
            float in[K], out[M];
            for (int k = 0; k < K; ++k) {
                in[k] = start[k] + tie;
            }
            step(in, out);
            // Pairwise, so that the tie waits on every output about equally.
            for (int width = M; width > 1; width = (width + 1) / 2) {
                for (int m = 0; m < width / 2; ++m) {
                    out[m] = out[2 * m] + out[2 * m + 1];
                }
                if (width % 2 == 1) {
                    out[width / 2] = out[width - 1];
                }
            }
            tie = out[0] * 0.0f; // +-0 for finite outputs: the inputs keep their values
        }
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(tie);
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count());
    }
    return best / kLoopSteps;
}

// The latency of `step` alone: its loop less the loop of a step that copies its inputs.
template <int K, int M, typename Step> double latencyNs(const float (&start)[K], Step step) {
    const double tie = loopNs<K, M>(start, [](const float* in, float* out) {
        for (int m = 0; m < M; ++m) {
            out[m] = in[m % K];
        }
    });
    return std::max(0.0, loopNs<K, M>(start, step) - tie);
}

Vec4f point(const float* p) {
    return Vec4f{p[0], p[1], p[2], 1.0f};
}

void put3(const Vec4f& v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// The cosine between unit directions a and b and their normalised cross product, as a pass forms
// them: the four values the turn of the upper arm waits on.
void turnOf(const Vec4f& a, const Vec4f& b, float out[4]) {
    Vec4f axis{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 1.0f};
    chain::normalize(axis);
    out[0] = a.x * b.x + a.y * b.y + a.z * b.z;
    put3(axis, out + 1);
}

// The upper arm's rotation block (row by row) and elbow: the twelve values the next step waits on.
void flatten(const chain::UpperArm& u, float out[12]) {
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < 3; ++k) {
            out[3 * r + k] = u.frame[4 * r + k];
        }
    }
    out[9] = u.elbow.x;
    out[10] = u.elbow.y;
    out[11] = u.elbow.z;
}

} // namespace

ChainBound measureChainBound(const Vec3f& targetXyz, const float pose[4]) {
    const float* len = scene.linkLengths;
    const Vec4f target{targetXyz.x, targetXyz.y, targetXyz.z, 1.0f};
    float c[4], s[4];
    for (int j = 0; j < 4; ++j) {
        cosSinDegrees(pose[j], c[j], s[j]);
    }
    const chain::UpperArm upper = chain::upperArmOf(c[0], s[0], c[1], s[1], len);
    const Vec4f wrist = chain::wristCentreOf(upper.frame, upper.elbow, c[2], s[2], c[3], s[3], len);
    const Vec4f& shoulder = upper.shoulder;
    Vec4f b{target.x - shoulder.x, target.y - shoulder.y, target.z - shoulder.z, 1.0f};
    chain::normalize(b);
    Vec4f a{wrist.x - shoulder.x, wrist.y - shoulder.y, wrist.z - shoulder.z, 1.0f};
    chain::normalize(a);
    const trig::AtanTable& table = trig::atanTable();

    ChainBound bound;
    auto add = [&bound](const char* name, int perPass, double ns) {
        bound.steps.push_back(ChainStep{name, perPass, ns});
        bound.passNs += perPass * ns;
    };
    const float shoulderTrig[4] = {c[0], s[0], c[1], s[1]};
    add("upper arm after S1, S2", 1,
        latencyNs<4, 12>(shoulderTrig, [&](const float* in, float* out) {
            flatten(chain::upperArmOf(in[0], in[1], in[2], in[3], len), out);
        }));
    float frameAndElbow[12];
    flatten(upper, frameAndElbow);
    add("target direction in the upper arm's frame", 1,
        latencyNs<12, 3>(frameAndElbow, [&](const float* in, float* out) {
            Matrix4f f = upper.frame;
            for (int r = 0; r < 3; ++r) {
                for (int k = 0; k < 3; ++k) {
                    f[4 * r + k] = in[3 * r + k];
                }
            }
            const Vec4f d = chain::directionIn(
                f, Vec4f{target.x - in[9], target.y - in[10], target.z - in[11], 1.0f});
            out[0] = d.x;
            out[1] = d.y;
            out[2] = d.z;
        }));
    const Vec4f d0 =
        chain::directionIn(upper.frame, Vec4f{target.x - upper.elbow.x, target.y - upper.elbow.y,
                                              target.z - upper.elbow.z, 1.0f});
    const float direction[3] = {d0.x, d0.y, d0.z};
    add("aim: twist, bend and their cos and sin", 2,
        latencyNs<3, 4>(direction, [&](const float* in, float* out) {
            const AimTrig t = trig::fastAim(in[0], in[1], in[2], table);
            out[0] = t.cosTwist;
            out[1] = t.sinTwist;
            out[2] = t.cosBend;
            out[3] = t.sinBend;
        }));
    const float elbowTrig[4] = {c[2], s[2], c[3], s[3]};
    add("wrist centre", 1, latencyNs<4, 3>(elbowTrig, [&](const float* in, float* out) {
            put3(chain::wristCentreOf(upper.frame, upper.elbow, in[0], in[1], in[2], in[3], len),
                 out);
        }));
    const float wristXyz[3] = {wrist.x, wrist.y, wrist.z};
    add("wrist direction from the shoulder, normalised", 1,
        latencyNs<3, 3>(wristXyz, [&](const float* in, float* out) {
            Vec4f v{in[0] - shoulder.x, in[1] - shoulder.y, in[2] - shoulder.z, 1.0f};
            chain::normalize(v);
            put3(v, out);
        }));
    const float aXyz[3] = {a.x, a.y, a.z};
    add("cosine and normalised axis of the turn", 1,
        latencyNs<3, 4>(aXyz, [&](const float* in, float* out) { turnOf(point(in), b, out); }));
    float turn[4];
    turnOf(a, b, turn);
    add("turned upper arm (sine, Rodrigues)", 1,
        latencyNs<4, 3>(turn, [&](const float* in, float* out) {
            Vec4f u{upper.elbow.x - shoulder.x, upper.elbow.y - shoulder.y,
                    upper.elbow.z - shoulder.z, 1.0f};
            const float s2 = 1.0f - in[0] * in[0];
            chain::rotateAbout(u, point(in + 1), in[0], s2 > 0.0f ? std::sqrt(s2) : 0.0f);
            put3(u, out);
        }));
    return bound;
}

} // namespace tolvane::bench
