// SPDX-License-Identifier: Apache-2.0
// The frame loop: one full redraw per call (display and idle callback) and the projection.
#pragma once

namespace tolvane {

// Clears, lights, tracks the styluses, places the camera, publishes viewMatrix, draws, swaps.
void display();
// Clears the colour and depth buffers to the scene's background.
void clearFrame();
// The scene of one frame: lights, tracking, then `applyCamera` on an identity modelview (it
// multiplies in the view transform, world frame to eye), viewMatrix published, markers, arms,
// axes, chain frames, the transform printout and the Euler check; the modelview is left as found.
void drawScene(void (*applyCamera)());
// Swaps the buffers and tells the frame observer that a frame was drawn.
void presentFrame();
// Viewport and 65 degree perspective for a window of width x height pixels; refits workspaces.
// A window larger than the GL implementation's largest viewport is sized back to that first.
void reshape(int width, int height);
// One haptic frame and, with continuous tracking, both targets from the styluses and both solves.
void updateTracking();

// Called at the end of every drawn frame, after the buffer swap (nested frames of an animated
// solve too); nullptr: none. Lets the demonstration viewer count frames and log each one.
using FrameObserver = void (*)();
// Sets the observer of drawn frames.
void setFrameObserver(FrameObserver observer);

} // namespace tolvane
