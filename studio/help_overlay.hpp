// SPDX-License-Identifier: Apache-2.0
// The help overlay (F1 or ?), listing every key and mouse action of the studio, and the hint
// line that tells a first-time user about it.
#pragma once

namespace tolvane::studio {

// Whether the help is open, and whether the hint line has been retired.
class HelpOverlay {
  public:
    // Whether the help overlay is open.
    bool open() const { return open_; }
    // Opens or closes the help overlay; opening it also retires the hint line.
    void setOpen(bool open) {
        open_ = open;
        hintRetired_ = hintRetired_ || open;
    }
    // Whether the hint line is still shown while the help is closed.
    bool hintShown() const { return !hintRetired_; }

  private:
    bool open_ = false;
    bool hintRetired_ = false; // the help has been opened once
};

// Draws the help overlay when it is open, centred in a window of width x height pixels (its
// Close button closes it), and otherwise the hint line at the bottom of the 3-D view, starting
// at x = left (wrapped at x = width), until the help has been opened once. Returns the top of
// the hint line, `bottom` when none is drawn, so that the view's labels keep clear of it.
float drawHelp(HelpOverlay& help, float width, float height, float left, float bottom);

} // namespace tolvane::studio
