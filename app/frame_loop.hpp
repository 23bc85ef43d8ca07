// SPDX-License-Identifier: Apache-2.0
// The frame loop: one full redraw per call (display and idle callback) and the projection.
#pragma once

#include "app/scene_state.hpp"
#include "haptics/haptic_frame.hpp"
#include "render/overlays.hpp"

namespace tolvane {

// One frame: the update (updateFrame), then clears, draws (drawScene), takes in what the draw
// measured (takeDrawnFrame) and swaps.
void display();
// The update of one frame, before anything is drawn: with haptics active, updateTracking.
void updateFrame();
// Clears the colour and depth buffers to the scene's background.
void clearFrame();
// What drawing a frame measured on the GL matrix stack.
struct DrawnFrame {
    Matrix4f viewMatrix;   // the view transform the camera set, row-major (world to eye)
    bool printout = false; // the transform printout ran
    LinkFrames linkFrames; // the link frames it measured, when it ran
};
// How a front end places its camera: `apply(context)` multiplies the view transform (world frame
// to eye) into the modelview.
struct CameraPlacement {
    void (*apply)(void* context) = nullptr;
    void* context = nullptr; // what `apply` reads the camera from and keeps what it measured in
};
// What the frame draws of `state`, copied once the update is done.
DrawnScene copyDrawnScene(const SceneState& state);
// Where continuous tracking puts an arm's target for a stylus at `device` (fitted haptic
// coordinates): the arm's base frame, cm.
Vec3f stylusTarget(const Vec3d& device);
// The scene of one frame, drawn from what copyDrawnScene took of the updated scene:
// lights, then the camera placed on an identity modelview, markers, arms, axes, chain frames and
// the transform printout when it was requested; the modelview is left as found. Returns what it
// measured.
DrawnFrame drawScene(const DrawnScene& view, const CameraPlacement& camera);
// Takes in what a frame's draw measured: the view matrix, the printout's link frames
// (takeTransformPrintout); then runs the Euler round-trip check of the hand goals.
void takeDrawnFrame(const DrawnFrame& drawn);
// Takes in the link frames a transform printout measured: stores them, clears the request, moves
// the end proxy to arm 1's end point and arm 1's target to its wrist centre and remembers the
// pose they were measured at.
void takeTransformPrintout(const LinkFrames& frames);
// Swaps the buffers and tells the frame observer that a frame was drawn.
void presentFrame();
// Viewport and 65 degree perspective for a window of width x height pixels; refits workspaces.
// A window larger than the GL implementation's largest viewport is sized back to that first.
void reshape(int width, int height);
// Takes one haptic frame's readings into the scene: device positions, rotations and buttons.
void takeHapticReadings(const HapticReadings& readings);
// One haptic frame (readHapticFrame), its readings taken into the scene.
void hapticFrame();
// One haptic frame and, with continuous tracking, both targets from the styluses and both solves.
void updateTracking();

// Called at the end of every drawn frame, after the buffer swap (nested frames of an animated
// solve too); nullptr: none. Lets the demonstration viewer count frames and log each one.
using FrameObserver = void (*)();
// Sets the observer of drawn frames.
void setFrameObserver(FrameObserver observer);

} // namespace tolvane
