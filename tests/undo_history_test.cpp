// SPDX-License-Identifier: Apache-2.0
// The undo history on its own: a change becomes one step when it is settled, undo and redo walk
// the steps back to the exact numbers, a new change forgets what was undone, and the oldest steps
// go once the history is full.
#include "studio/undo_history.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace tolvane::studio {
namespace {

// A snapshot that differs from every other `n` gives in arm 1's S1 and arm 2's target x.
Pose numbered(int n) {
    Pose s;
    s.arm1Angles[S1] = float(n) + 0.25f;
    s.arm2Target.x = -float(n);
    return s;
}

// What each field of a snapshot is, so that a restore that loses one of them shows.
struct Field {
    const char* name;
    float& (*of)(Pose&);
};
const Field kFields[] = {
    {"arm 1 W2", [](Pose& s) -> float& { return s.arm1Angles[W2]; }},
    {"arm 2 E1", [](Pose& s) -> float& { return s.arm2Angles[E1]; }},
    {"target 1 z", [](Pose& s) -> float& { return s.arm1Target.z; }},
    {"target 2 y", [](Pose& s) -> float& { return s.arm2Target.y; }},
    {"hand roll", [](Pose& s) -> float& { return s.hand[2]; }},
};

TEST(UndoHistory, EachSettledChangeIsOneStepWalkedBackAndForthExactly) {
    UndoHistory history;
    const Pose start = numbered(0);
    EXPECT_FALSE(history.settle(start)) << "the first state is the start, no step";
    EXPECT_FALSE(history.settle(start)) << "nothing changed";
    EXPECT_FALSE(history.canUndo(start));

    // A change of any one field is a step, and undo gives back the state before it bit for bit.
    Pose now = start;
    std::vector<Pose> states{start};
    for (const Field& f : kFields) {
        f.of(now) = std::nextafter(f.of(now), 1.0f); // the smallest change there is
        EXPECT_TRUE(history.settle(now)) << f.name;
        states.push_back(now);
    }
    EXPECT_EQ(history.undoable(), std::size(kFields));
    Pose into;
    for (size_t back = states.size() - 1; back > 0; --back) {
        ASSERT_TRUE(history.undo(now, into));
        EXPECT_TRUE(sameSnapshot(into, states[back - 1])) << back;
        now = into;
    }
    EXPECT_FALSE(history.undo(now, into)) << "nothing before the start";
    EXPECT_FALSE(history.canUndo(now));
    for (size_t forward = 1; forward < states.size(); ++forward) {
        ASSERT_TRUE(history.redo(now, into));
        EXPECT_TRUE(sameSnapshot(into, states[forward])) << forward;
        now = into;
    }
    EXPECT_FALSE(history.redo(now, into));
}

TEST(UndoHistory, AChangeNotYetSettledIsUndoneAndANewChangeForgetsTheRedo) {
    UndoHistory history;
    history.settle(numbered(0));
    history.settle(numbered(1));
    Pose into;
    // Undo with a change the history has not seen (a key between two frames): that change is
    // the step undone.
    ASSERT_TRUE(history.canUndo(numbered(2)));
    ASSERT_TRUE(history.undo(numbered(2), into));
    EXPECT_TRUE(sameSnapshot(into, numbered(1)));
    ASSERT_TRUE(history.canRedo(into));
    EXPECT_FALSE(history.canRedo(numbered(7))) << "a change since the undo";
    // A new change drops the step undone: redo has nowhere to go.
    EXPECT_TRUE(history.settle(numbered(3)));
    EXPECT_EQ(history.redoable(), 0u);
    EXPECT_FALSE(history.redo(numbered(3), into));
    ASSERT_TRUE(history.undo(numbered(3), into));
    EXPECT_TRUE(sameSnapshot(into, numbered(1)));
}

TEST(UndoHistory, AFullHistoryLetsItsOldestStepsGo) {
    const size_t limit = UndoHistory::kDefaultSteps;
    ASSERT_GE(limit, 100u);
    UndoHistory history;
    history.settle(numbered(0));
    const int steps = int(limit) + 30;
    for (int n = 1; n <= steps; ++n) {
        history.settle(numbered(n));
    }
    EXPECT_EQ(history.undoable(), limit);
    Pose now = numbered(steps), into;
    while (history.undo(now, into)) {
        now = into;
    }
    EXPECT_TRUE(sameSnapshot(now, numbered(steps - int(limit)))) << now.arm1Angles[S1];
}

TEST(UndoHistory, SnapshotsCompareEveryField) {
    const Pose base = numbered(4);
    EXPECT_TRUE(sameSnapshot(base, numbered(4)));
    for (const Field& f : kFields) {
        Pose other = base;
        f.of(other) += 1;
        EXPECT_FALSE(sameSnapshot(base, other)) << f.name;
    }
}

} // namespace
} // namespace tolvane::studio
