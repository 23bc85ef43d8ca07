// SPDX-License-Identifier: Apache-2.0
// The frame loop: one full redraw per call (display and idle callback) and the projection.
#pragma once

namespace tolvane {

// Clears, lights, tracks the styluses, places the camera, publishes viewMatrix, draws, swaps.
void display();
// Viewport and 65 degree perspective for a window of width x height pixels; refits workspaces.
// A window larger than the GL implementation's largest viewport is sized back to that first.
void reshape(int width, int height);
// One haptic frame and, with continuous tracking, both targets from the styluses and both solves.
void updateTracking();

} // namespace tolvane
