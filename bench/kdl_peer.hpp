// SPDX-License-Identifier: Apache-2.0
// The peer solver: Orocos KDL on the PA10 wrist-centre chain (S1, S2, S3, E1; cm, radians).
#pragma once

#include <memory>

#include "kinematics/matrix4f.hpp"

namespace tolvane::bench {

// Outcome of one peer solve.
struct PeerSolve {
    int iterations = 0; // LMA iterations used
};

class KdlPeer {
  public:
    // LMA stopping once the weighted position error is below `tolerance` cm (KDL's default 1e-5).
    explicit KdlPeer(double tolerance = 1e-5);
    ~KdlPeer();
    // Solves for the wrist centre at `target` (cm) from zero angles, position-only weights.
    PeerSolve solve(const Vec3f& target);
    // The distance from the wrist centre of the last solve's angles to `target`, cm.
    double distance(const Vec3f& target);
    // Whether the angles of the last solve put the wrist centre within 0.1 cm of `target`.
    bool reaches(const Vec3f& target);
    // Forward kinematics of the wrist-centre chain for S1..E1 in degrees; returns the point (cm).
    Vec3f forward(const float anglesDeg[4]);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tolvane::bench
