// SPDX-License-Identifier: Apache-2.0
// Live styluses from game controllers and joysticks through SDL2's joystick and game-controller
// subsystems; no SDL window is opened. (Common 3-D mice report relative axes, which SDL does not
// take for a joystick; they come through spacenavd, spacemouse_source.hpp.)
//
// Rate control, with units of the device's physical workspace (millimetres, OpenGL-style axes:
// x right, y up, z toward the user):
//   game controller: left stick x, y move the stylus in x, y (stick up is +y); the left trigger
//     moves it in +z, the right trigger in -z; right stick y turns it about x (stick up is
//     positive), right stick x about y; A and B are buttons 1 and 2.
//   other joystick: axes 1, 2 move in x, y (axis 2 inverted, as a stick's y), axis 3 in z; axes
//     4, 5, 6 turn about x, y, z; its first two buttons are buttons 1 and 2.
// Full deflection (SDL's 32767) moves and turns by the live sources' rate law (rate_control.hpp).
//
// Hot-plug: a device pulled out holds its stylus where it was with its buttons released; a
// device plugged in takes the first stylus that has lost its own (the same device by preference)
// and carries on from where that stylus was held.
#pragma once

#include <string>

namespace tolvane::devsim {

// Starts (or counts one more user of) SDL's joystick and game-controller subsystems, with SDL
// kept off the process's signals and hot-plug noticed through the file system rather than by
// asking udev at every poll (a system call per frame). False with SDL's reason in `error`.
// Each success is matched by one SDL_QuitSubSystem of the two.
bool startControllerInput(std::string& error);

// Starts SDL's joystick and game-controller subsystems and attaches the first `count` connected
// devices under `names` (the first device as names[0]), each with a controller stylus source.
// Returns how many were attached, or -1 with SDL's reason in `error` when SDL cannot start.
int attachControllers(const char* const names[], int count, std::string& error);

} // namespace tolvane::devsim
