// SPDX-License-Identifier: Apache-2.0
// One frame of the studio: the viewer's scene (app/frame_loop.hpp) through the studio's camera,
// the larger target markers, then the panels, labels and overlays with Dear ImGui, and the swap.
// The studio draws only when asked: after input, a solve step, a moving stylus.
#pragma once

#include <chrono>

#include "studio/frame_schedule.hpp"
#include "studio/studio_layout.hpp"

namespace tolvane::studio {

struct Studio;

// Width of the panel on the left at scale 1 before it is dragged, pixels.
constexpr float kPanelWidth = kLeftPanelWidth;
// Height of the log panel along the bottom at scale 1, pixels.
constexpr float kLogHeight = kLogPanelHeight;

// How long the studio's frames take, as the info overlay shows it: from one frame's start to the
// next's when the next follows at once (the swap and the work between frames included); for a
// frame after which the studio waited, from its start to the end of its swap.
class FrameClock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // A frame begins at `t`: the frame before it is timed.
    void begin(TimePoint t);
    // The frame begun last has swapped its buffers at `t`.
    void swapped(TimePoint t);
    // Whether the next frame follows the one just drawn at once (as decided after it).
    void setFollowedAtOnce(bool atOnce) { followed_ = atOnce; }
    // The time of the frame before the one begun last, ms; 0 before any.
    double milliseconds() const { return shown_; }

  private:
    TimePoint start_{}; // when the frame begun last began
    bool started_ = false;
    bool followed_ = false;
    double ownMs_ = 0; // the last frame from its start to the end of its swap
    double shown_ = 0;
};

// The studio's frames: when the next is owed, and what the last one measured and showed.
struct StudioFrames {
    FrameSchedule schedule;
    FrameClock clock;          // how long the frames take
    unsigned long logSeen = 0; // the log's version the last frame showed
};

// Draws one whole frame of `studio` (GLUT's display callback), and owes the frames that follow
// it (studio.frames): a re-centring, new log text; then solves reach slice cells for the next.
void studioDisplay(Studio& studio);

// After a frame: whether another is due and the idle callback wanted (the schedule's decision on
// what stands, `solveEachFrame` when a solve runs one pass a frame).
FrameDue takeFrameDue(Studio& studio, bool solveEachFrame);

// Sizes the GL view for a window of width x height pixels: the viewer's reshape (which sizes an
// oversized window back and refits the workspaces), then the viewport and the same 65 degree
// perspective for the part of the window the panels of `settings` leave (layoutPanels).
void fitView(int width, int height, const LayoutSettings& settings = LayoutSettings{});

// The left panel at `box`: the help, undo and redo buttons, both arms' sections, the hand
// orientation, then solving and tracking, the view, the pose file and the window's UI scale; its
// strip instead while it is folded.
void drawPanel(Studio& studio, const Box& box);

} // namespace tolvane::studio
