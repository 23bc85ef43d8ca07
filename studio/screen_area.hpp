// SPDX-License-Identifier: Apache-2.0
// What the X server says about the screen the studio opens on: the work area the window
// manager leaves to windows (_NET_WORKAREA; the screen less a margin where none is set), the
// Xft.dpi resource, and the frame the manager put around a window (_NET_FRAME_EXTENTS).
#pragma once

#include "studio/studio_layout.hpp"

namespace tolvane::studio {

// The screen as the studio starts on it.
struct ScreenFacts {
    ScreenBox work;  // where windows may go, frames included
    double dpi = 0;  // Xft.dpi; 0 when the resource is not set
    bool ok = false; // false: the display could not be opened
};

// Opens the display named by DISPLAY for a moment and reads its work area and Xft.dpi.
ScreenFacts readScreenFacts();

// The frame around the studio's window (GLUT's current one) as its window manager reports it;
// false while it reports none.
bool currentFrameExtents(FrameExtents& frame);

} // namespace tolvane::studio
