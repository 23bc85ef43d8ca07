// SPDX-License-Identifier: Apache-2.0
// The undo history's steps.
#include "studio/undo_history.hpp"

namespace tolvane::studio {

namespace {

bool sameVector(const Vec3f& a, const Vec3f& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool sameAngles(const JointAngles& a, const JointAngles& b) {
    for (int j = 0; j < 7; ++j) {
        if (!(a[j] == b[j])) {
            return false;
        }
    }
    return true;
}

} // namespace

bool sameSnapshot(const Pose& a, const Pose& b) {
    return sameAngles(a.arm1Angles, b.arm1Angles) && sameAngles(a.arm2Angles, b.arm2Angles) &&
           sameVector(a.arm1Target, b.arm1Target) && sameVector(a.arm2Target, b.arm2Target) &&
           a.hand[0] == b.hand[0] && a.hand[1] == b.hand[1] && a.hand[2] == b.hand[2];
}

bool UndoHistory::settle(const Pose& now) {
    if (states_.empty()) {
        states_.push_back(now);
        return false;
    }
    if (sameSnapshot(now, states_[at_])) {
        return false;
    }
    // With five states and at_ at 2, the last two are dropped and `now` goes in at index 3.
    states_.resize(at_ + 1); // a new change forgets what was undone
    states_.push_back(now);
    ++at_;
    // Dropping the oldest state shifts the indices, so at_ falls with it and still names `now`.
    while (at_ > limit_) {
        states_.pop_front();
        --at_;
    }
    return true;
}

bool UndoHistory::canUndo(const Pose& now) const {
    // A change not yet settled can be undone even at the start, because undo() settles it as a
    // step first.
    return at_ > 0 || (!states_.empty() && !sameSnapshot(now, states_[at_]));
}

bool UndoHistory::canRedo(const Pose& now) const {
    // An unsettled change rules out redo, since settling it drops the undone steps.
    return redoable() > 0 && sameSnapshot(now, states_[at_]);
}

bool UndoHistory::undo(const Pose& now, Pose& into) {
    settle(now);
    if (at_ == 0) {
        return false;
    }
    // The caller must put `into` in place as the standing state; otherwise the next settle() takes
    // the difference for a new change.
    into = states_[--at_];
    return true;
}

bool UndoHistory::redo(const Pose& now, Pose& into) {
    settle(now);
    if (at_ + 1 >= states_.size()) {
        return false;
    }
    into = states_[++at_];
    return true;
}

} // namespace tolvane::studio
