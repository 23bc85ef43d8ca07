// SPDX-License-Identifier: Apache-2.0
// The "Replay" tab of the insight panel: the timeline of the replay attached to a stylus (Play,
// Pause, speed 1/4x to 4x, a slider that seeks to any reading and a field that seeks to the
// reading typed on Enter, the reading shown and its time), and the picture sequence that saves
// one PNG of the 3-D view per frame while it plays. The studio's replays play in real time: 1x is
// the recording's readings at their nominal rate (60 a second), whatever the frame rate; while
// the picture sequence runs they move frame by frame instead, a picture for each reading at 1x,
// so that a video of the pictures at 60 a second plays in real time.
// Seeking reads forward from the recording's sparse index, never the file whole
// (haptics/stylus_sim/replay_timeline.hpp); the arms take the reading's pose at the next frame.
#pragma once

#include <memory>
#include <string>

#include "haptics/stylus_sim/replay_timeline.hpp"

namespace tolvane::studio {

// The replay driving stylus 1, else stylus 2; nullptr when no replay is attached.
std::shared_ptr<devsim::ReplayTimeline> shownReplay();

// The speeds the tab offers, slowest first (1: the recording's nominal rate).
inline constexpr double kReplaySpeeds[] = {0.25, 0.5, 1.0, 2.0, 4.0};

// Seeks the shown replay to reading `k` and prints "Replay at reading K of N (T s)", or the
// refusal; false when there is no replay or no reading k.
bool seekReplay(long k);

// A time on the replay's timeline as minutes, seconds and milliseconds, e.g. "1:02.817".
std::string timelineClock(double seconds);

// The picture sequence: one PNG of the view per frame while a replay plays.
class PictureSequence {
  public:
    // The file names' prefix, as the tab's field edits it.
    char prefix[200] = "tolvane-frame";

    // Whether the sequence runs.
    bool recording() const { return on_; }
    // Starts or stops the sequence. A start numbers from one after the highest
    // "<prefix>-N.png" there is, so that a take never writes over an earlier one; a stop prints
    // how many pictures it saved and the first.
    void setRecording(bool on);
    // The file of the sequence's next picture: "<prefix>-NNNNNN.png", one a drawn frame. Its
    // sides are even (an odd last column or bottom row of the view is left out), as video
    // encoders want.
    std::string nextFile() const;
    // Counts the picture just saved as nextFile().
    void fileSaved() { ++saved_; }

  private:
    bool on_ = false;
    long first_ = 1; // the number of its first picture
    long saved_ = 0; // pictures saved so far
};

// The studio's watch over its replays, once a frame.
class ReplayWatch {
  public:
    // Before the frame's haptic update: every replay attached plays in real time, or frame by
    // frame while `sequence` saves the frames.
    void beforeUpdate(const PictureSequence& sequence);
    // After it: "Replay ended at reading N of N (M:SS.mmm)" once the shown replay has just played
    // to its end.
    void afterUpdate();

  private:
    std::weak_ptr<devsim::ReplayTimeline> seen_; // the replay shown at the last frame
    long ends_ = 0;                              // how often it had played to its end then
};

// The tab's contents (inside an ImGui window).
void drawReplayTab(PictureSequence& sequence);

} // namespace tolvane::studio
