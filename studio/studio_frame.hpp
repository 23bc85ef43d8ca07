// SPDX-License-Identifier: Apache-2.0
// One frame of the studio: the viewer's scene (app/frame_loop.hpp) through the studio's camera,
// the larger target markers, then the panels, labels and overlays with Dear ImGui, and the swap.
// The studio draws only when asked: after input, a solve step, a moving stylus.
#pragma once

#include "studio/frame_schedule.hpp"

namespace tolvane::studio {

struct Studio;

// Width of the panel on the left, pixels; the 3-D view lies right of it.
constexpr float kPanelWidth = 400;
// Height of the log panel along the bottom, pixels.
constexpr float kLogHeight = 190;

// The studio's frames: when the next is owed, and what the last one measured and showed.
struct StudioFrames {
    FrameSchedule schedule;
    double lastMilliseconds = 0; // how long the last frame took to draw
    unsigned long logSeen = 0;   // the log's version the last frame showed
};

// Draws one whole frame of `studio` (GLUT's display callback), and owes the frames that follow
// it (studio.frames): a re-centring, new log text; then solves reach slice cells for the next.
void studioDisplay(Studio& studio);

// After a frame: whether another is due and the idle callback wanted (the schedule's decision on
// what stands, `solveEachFrame` when a solve runs one pass a frame).
FrameDue takeFrameDue(Studio& studio, bool solveEachFrame);

// Sizes the GL view for a window of width x height pixels: the viewer's reshape (which sizes an
// oversized window back and refits the workspaces), then the viewport and the same 65 degree
// perspective for the part of the window right of the panel and above the log.
void fitView(int width, int height);

// The left panel, `height` pixels high: the help, undo and redo buttons, both arms' sections, the
// hand orientation, then solving and tracking, the view and the pose file.
void drawPanel(Studio& studio, float height);

} // namespace tolvane::studio
