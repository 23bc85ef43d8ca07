// The PA10 arm model and the world axes with arm 1's joint frames (current modelview frame, cm).
#pragma once

namespace tolvane {

// Draws arm 1 (arm == 1) or arm 2 (any other value) from its joint angles in the current frame.
void drawArm(int arm);
// Draws the world triad and arm 1's shoulder, elbow, wrist and end-point frames in the current
// frame.
void drawWorldAxes();

} // namespace tolvane
