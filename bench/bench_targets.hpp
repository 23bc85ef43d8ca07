// SPDX-License-Identifier: Apache-2.0
// Benchmark workload: wrist-centre targets reached by random arm poses (arm base frame, cm).
#pragma once

#include <vector>

#include "kinematics/matrix4f.hpp"

namespace tolvane::bench {

// One target with the S1..E1 pose (degrees) that reaches it.
struct PoseTarget {
    float angles[4];
    Vec3f target;
};

// `count` poses with S1..E1 uniform in [-180, 180) from a fixed seed, and their wrist centres.
std::vector<PoseTarget> makePoseTargets(int count, unsigned seed = 20261222u);

} // namespace tolvane::bench
