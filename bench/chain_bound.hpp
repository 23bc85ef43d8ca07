// SPDX-License-Identifier: Apache-2.0
// The dependent-chain bound of a solver pass: the latencies, measured on this machine, of the
// steps of a pass that each wait on the one before, summed over the passes of a solve.
#pragma once

#include <string>
#include <vector>

#include "kinematics/matrix4f.hpp"

namespace tolvane::bench {

// The measured latency of one step of the chain.
struct ChainStep {
    std::string name;
    int perPass = 1;      // how often a pass runs the step in its chain
    double latencyNs = 0; // one run of the step when it waits on the one before, ns
};

// The chain of one pass, step by step, and its total.
struct ChainBound {
    std::vector<ChainStep> steps;
    double passNs = 0; // the sum of latency x perPass over the steps
};

// Measures every step of the chain at the pose S1..E1 (degrees) with the target (arm base frame,
// cm): best of several runs of a long dependent loop, less the cost of the loop's own tie.
ChainBound measureChainBound(const Vec3f& target, const float pose[4]);

} // namespace tolvane::bench
