// SPDX-License-Identifier: Apache-2.0
// When the studio draws: the one place that decides, after each frame, whether another is owed
// and whether the idle callback (a frame whenever GLUT is idle) is wanted.
#pragma once

namespace tolvane::studio {

// What stands after a frame, besides the frames asked for.
struct FrameEvents {
    bool solveEachFrame = false; // an animated solve runs one pass a drawn frame
    bool sliceWorked = false;    // reach slice cells were solved since the frame was drawn
    bool stylusesMoving = false; // a stylus is attached and may move at any time
};

// What the schedule decides after a frame.
struct FrameDue {
    bool draw = false;        // another frame is drawn
    bool idle = false;        // the idle callback is wanted
    bool idleChanges = false; // it was not (or was) installed: install (or remove) it
};

// The frames the studio owes and has drawn, and whether its idle callback is installed.
struct FrameSchedule {
    int owed = 0;             // frames asked for and not drawn yet
    long drawn = 0;           // frames drawn since start-up
    bool sliceWorked = false; // reach slice cells were solved after the last frame was drawn
    bool idle = false;        // the idle callback is installed

    // Asks for at least `frames` more frames.
    void want(int frames);
    // The decision after a frame: another is due for a frame asked for (taking it), a solve's
    // pass (the frames asked for kept for after it), solved slice cells (the last ones too) or
    // a stylus that may move; the idle callback only for the last, as nothing else moves unseen
    // by the studio's own callbacks. Records the idle callback as the decision leaves it.
    FrameDue next(const FrameEvents& events);
};

} // namespace tolvane::studio
