// SPDX-License-Identifier: Apache-2.0
// When the studio draws: the frame owed after each kind of event, the idle callback only while a
// stylus may move, and a reach slice's last cells shown by a frame of their own.
#include <gtest/gtest.h>

#include <string>

#include "app/scene_state.hpp"
#include "studio/frame_schedule.hpp"
#include "studio/reach_view.hpp"

namespace tolvane::studio {
namespace {

TEST(FrameSchedule, EachKindOfEventOwesItsFrame) {
    const struct {
        const char* event;
        int owed;
        FrameEvents events;
        bool draw;
        int owedAfter;
    } cases[] = {
        {"nothing", 0, {}, false, 0},
        {"input: the panels settle over two", 2, {}, true, 1},
        {"a solve's pass keeps the frames asked for", 2, {true, false, false}, true, 2},
        {"slice cells solved", 0, {false, true, false}, true, 0},
        {"a stylus that may move", 0, {false, false, true}, true, 0},
        {"a stylus and a frame asked for", 1, {false, false, true}, true, 0},
    };
    for (const auto& c : cases) {
        FrameSchedule schedule;
        schedule.want(c.owed);
        const FrameDue due = schedule.next(c.events);
        EXPECT_EQ(due.draw, c.draw) << c.event;
        EXPECT_EQ(due.idle, c.events.stylusesMoving) << c.event;
        EXPECT_EQ(schedule.owed, c.owedAfter) << c.event;
    }
}

TEST(FrameSchedule, FramesAskedForAreDrawnThenNoneIsOwed) {
    FrameSchedule schedule;
    schedule.want(2);
    schedule.want(1); // a smaller request does not cut what is owed
    EXPECT_TRUE(schedule.next({}).draw);
    EXPECT_TRUE(schedule.next({}).draw);
    EXPECT_FALSE(schedule.next({}).draw);
}

TEST(FrameSchedule, TheIdleCallbackGoesWhenTheLastStylusDoes) {
    FrameSchedule schedule;
    FrameEvents moving;
    moving.stylusesMoving = true;
    FrameDue due = schedule.next(moving); // a stylus attached: installed once
    EXPECT_TRUE(due.idle && due.idleChanges);
    due = schedule.next(moving);
    EXPECT_TRUE(due.idle);
    EXPECT_FALSE(due.idleChanges);
    due = schedule.next({}); // the last stylus detached: removed, and no frame owed
    EXPECT_FALSE(due.idle);
    EXPECT_TRUE(due.idleChanges);
    EXPECT_FALSE(due.draw);
    due = schedule.next({});
    EXPECT_FALSE(due.idle || due.idleChanges || due.draw);
}

TEST(ReachSliceFrames, TheCallThatSolvesTheLastCellsOwesAFrame) {
    resetSceneState();
    ReachView reach;
    reach.settings.show = true;
    reach.settings.grid = 24; // several budgets' worth of cells at the smallest budget
    testing::internal::CaptureStdout();
    int calls = 0;
    bool lastWorkCompleted = false;
    while (computeReachBetweenFrames(reach, scene, 0.001)) {
        ++calls;
        lastWorkCompleted = reach.slice.complete();
        ASSERT_LT(calls, 24 * 24) << "the slice never completes";
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GT(calls, 1);
    EXPECT_TRUE(lastWorkCompleted) << "the slice's last cells were solved with no frame owed";
    EXPECT_NE(out.find("Reach slice of arm 1: 24 x 24 cells"), std::string::npos) << out;
    // A complete slice owes nothing more.
    EXPECT_FALSE(computeReachBetweenFrames(reach, scene, 0.001));
}

} // namespace
} // namespace tolvane::studio
