// SPDX-License-Identifier: Apache-2.0
#include "bench/bench_targets.hpp"

#include <random>

#include "app/arm_solves.hpp"

namespace tolvane::bench {

// Forward kinematics on drawn angles places the wrist, so each target has a known solution; this
// overwrites the pose in the global `kinematics`.
std::vector<PoseTarget> makePoseTargets(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    std::vector<PoseTarget> out(count);
    for (PoseTarget& t : out) {
        resetKinematicsState();
        for (int j = 0; j < 4; ++j) {
            // Draws run in sequence, so with one seed a smaller count yields a prefix of a larger
            // set.
            t.angles[j] = angle(rng);
            kinematics.ccdAngles[j] = t.angles[j];
        }
        computeForwardKinematics();
        t.target = {kinematics.wristBase.x, kinematics.wristBase.y, kinematics.wristBase.z};
    }
    // Clears the last sample's pose from the shared state.
    resetKinematicsState();
    return out;
}

} // namespace tolvane::bench
