// SPDX-License-Identifier: Apache-2.0
// The scripted stylus paths of the demonstration viewer: each stylus moves along a fixed smooth
// loop inside its workspace (millimetres, physical workspace frame, about the workspace centre),
// turns gently and presses a button now and then. Both are StylusScript functions
// (simulation.hpp), timed in seconds from when the script was set.
#pragma once

#include "haptics/device_api/stylus_source.hpp"

namespace tolvane::devsim {

// Stylus 1: a slow Lissajous loop around the workspace centre, a gentle roll about z, and
// button 1 held for two seconds of every six.
void scriptedStylus1(double seconds, StylusPose& pose);
// Stylus 2: another loop, a slow tilt about x, and button 2 held for one and a half seconds of
// every five.
void scriptedStylus2(double seconds, StylusPose& pose);

// A rotation by `angle` radians about the unit axis (ax, ay, az), OpenGL element order.
void axisRotation(double angle, double ax, double ay, double az, double m[16]);

} // namespace tolvane::devsim
