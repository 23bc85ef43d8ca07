// SPDX-License-Identifier: Apache-2.0
#include "bench/kdl_peer.hpp"

#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainiksolverpos_lma.hpp>
#include <kdl/frames.hpp>
#include <kdl/jntarray.hpp>

#include <cmath>

#include "kinematics/arm_geometry.hpp"

namespace tolvane::bench {

// Holds a four-joint KDL chain with an inverse and a forward solver on it. solve leaves its angles
// in out, and distance, which reaches calls, measures from those, so solve comes before both.
// forward works in q, which keeps the last solve's angles intact. chain is declared before the
// solvers that refer to it, so it outlives them.
struct KdlPeer::Impl {
    KDL::Chain chain;
    std::unique_ptr<KDL::ChainIkSolverPos_LMA> ik;
    std::unique_ptr<KDL::ChainFkSolverPos_recursive> fk;
    KDL::JntArray zero{4}, out{4}, q{4};
    KDL::Frame frame;

    explicit Impl(double tolerance) {
        using KDL::Frame;
        using KDL::Joint;
        using KDL::Segment;
        using KDL::Vector;
        // Rz(S1) T(L0) Ry(S2) Rz(S3) T(L1) Ry(E1) [Rz(E2)] T(L2): the wrist centre.
        const float* len = kArm1Model.lengths;
        // A segment turns by its joint, then moves along its frame; S2 and S3 share an origin,
        // hence the identity. At zero angles the tip stands at z = len[0] + len[1] + len[2].
        chain.addSegment(Segment(Joint(Joint::RotZ), Frame(Vector(0, 0, len[0]))));
        chain.addSegment(Segment(Joint(Joint::RotY), Frame::Identity()));
        chain.addSegment(Segment(Joint(Joint::RotZ), Frame(Vector(0, 0, len[1]))));
        chain.addSegment(Segment(Joint(Joint::RotY), Frame(Vector(0, 0, len[2]))));
        Eigen::Matrix<double, 6, 1> weights;
        // Three position weights, then three rotation weights; the zeros leave the wrist's
        // orientation free.
        weights << 1, 1, 1, 0, 0, 0;
        ik = std::make_unique<KDL::ChainIkSolverPos_LMA>(chain, weights, tolerance);
        fk = std::make_unique<KDL::ChainFkSolverPos_recursive>(chain);
    }
};

KdlPeer::KdlPeer(double tolerance) : impl_(std::make_unique<Impl>(tolerance)) {}
// Defined where Impl is complete, as unique_ptr's deleter needs.
KdlPeer::~KdlPeer() = default;

PeerSolve KdlPeer::solve(const Vec3f& target) {
    PeerSolve r;
    const KDL::Frame goal(KDL::Vector(target.x, target.y, target.z));
    impl_->ik->CartToJnt(impl_->zero, goal, impl_->out);
    r.iterations = impl_->ik->lastNrOfIter;
    return r;
}

double KdlPeer::distance(const Vec3f& target) {
    impl_->fk->JntToCart(impl_->out, impl_->frame);
    return (impl_->frame.p - KDL::Vector(target.x, target.y, target.z)).Norm();
}

bool KdlPeer::reaches(const Vec3f& target) {
    return distance(target) < 0.1;
}

Vec3f KdlPeer::forward(const float anglesDeg[4]) {
    for (int j = 0; j < 4; ++j) {
        impl_->q(j) = anglesDeg[j] * M_PI / 180.0;
    }
    impl_->fk->JntToCart(impl_->q, impl_->frame);
    return {float(impl_->frame.p.x()), float(impl_->frame.p.y()), float(impl_->frame.p.z())};
}

} // namespace tolvane::bench
