// SPDX-License-Identifier: Apache-2.0
// The help overlay (F1 or ?), listing every key and mouse action of the studio, and the hint
// line that tells a first-time user about it.
#pragma once

namespace tolvane::studio {

// Whether the help overlay is open.
bool helpOpen();
// Opens or closes the help overlay; opening it also retires the hint line.
void setHelpOpen(bool open);

// Draws the help overlay when it is open, centred in a window of width x height pixels (its
// Close button closes it), and otherwise the hint line at the bottom of the 3-D view, starting
// at x = left, until the help has been opened once.
void drawHelp(float width, float height, float left, float bottom);

} // namespace tolvane::studio
