// SPDX-License-Identifier: Apache-2.0
// The studio's undo history: snapshots of what the user edits (both arms' joint angles and
// targets and the one hand orientation they share), one a step. The studio settles the history
// whenever no gesture is in progress, so any change, whatever made it, becomes one step once it
// is done; undo and redo walk the snapshots. Pure logic: no GL, no ImGui.
#pragma once

#include <cstddef>
#include <deque>

#include "studio/pose_file.hpp"

namespace tolvane::studio {

// Whether two snapshots hold the same numbers, bit for bit as floats compare.
bool sameSnapshot(const Pose& a, const Pose& b);

// The steps taken and undone, oldest first, with the one that stands now.
class UndoHistory {
  public:
    // A history that keeps at most `steps` steps back (the oldest go first); the first state it
    // is handed is where it starts.
    explicit UndoHistory(std::size_t steps = kDefaultSteps) : limit_(steps) {}

    // Takes `now` as the state that stands: when it differs from the one recorded, it becomes a
    // new step and the steps undone before it are gone (the first state handed is the start,
    // no step). True when a step was added.
    bool settle(const Pose& now);
    // The state one step back, once `now` is settled; false (and `into` left) when there is
    // none.
    bool undo(const Pose& now, Pose& into);
    // The state of the step last undone, once `now` is settled (a change since the undo drops
    // the steps undone); false when there is none.
    bool redo(const Pose& now, Pose& into);

    // Whether undo, or redo, has a step to go to from `now`.
    bool canUndo(const Pose& now) const;
    bool canRedo(const Pose& now) const;
    // How many steps undo can go back, and redo forward, from the state last settled.
    std::size_t undoable() const { return at_; }
    std::size_t redoable() const { return states_.empty() ? 0 : states_.size() - 1 - at_; }

    // The steps a history keeps unless told otherwise.
    static constexpr std::size_t kDefaultSteps = 200;

  private:
    std::size_t limit_;
    std::deque<Pose> states_; // once settled, states_[at_] stands now
    std::size_t at_ = 0;
};

} // namespace tolvane::studio
