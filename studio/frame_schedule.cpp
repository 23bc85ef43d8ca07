// SPDX-License-Identifier: Apache-2.0
// The studio's frame schedule.
#include "studio/frame_schedule.hpp"

#include <algorithm>

namespace tolvane::studio {

void FrameSchedule::want(int frames) {
    // Requests don't add up: with 2 owed, want(3) leaves 3 and want(1) leaves 2.
    owed = std::max(owed, frames);
}

FrameDue FrameSchedule::next(const FrameEvents& events) {
    FrameDue due;
    due.idle = events.stylusesMoving;
    // Compared before `idle` is overwritten below, so a callback already in the wanted state is
    // not installed or removed again.
    due.idleChanges = due.idle != idle;
    idle = due.idle;
    if (events.solveEachFrame) {
        due.draw = true;
        return due;
    }
    const bool takesOwed = owed > 0;
    if (takesOwed) {
        --owed;
    }
    due.draw = takesOwed || events.sliceWorked || events.stylusesMoving;
    return due;
}

} // namespace tolvane::studio
