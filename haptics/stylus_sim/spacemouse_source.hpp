// SPDX-License-Identifier: Apache-2.0
// A live stylus from a 3-D mouse (SpaceNavigator, SpaceMouse and the like) served by the user's
// spacenavd, read through libspnav's native protocol: spnav_open connects to the socket that
// SPNAV_SOCKET names, or to spacenavd's default, /var/run/spnav.sock.
//
// Rate control by the live sources' rate law (rate_control.hpp), 350 counts being full
// deflection: a motion event's x, y and z move the stylus along its workspace's +x, +y and +z,
// its rx, ry and rz turn it about +x, +y and +z; its values hold until the next motion event.
// The device's buttons 0 and 1 are buttons 1 and 2.
//
// spacenavd's events are taken in once a frame, without waiting: a readiness check of the
// socket, then every event queued. A device-removed event holds the stylus where it is with its
// buttons released; a device-added event lets it carry on. A lost connection to the daemon
// counts as a removal, and the source connects again, at most once a second on the simulation's
// clock.
#pragma once

#include <string>

namespace tolvane::devsim {

// Counts of a motion event's axis at full deflection.
inline constexpr double kSpacemouseFullDeflection = 350.0;
// Seconds between two tries to connect to the daemon again.
inline constexpr double kSpacemouseRetrySeconds = 1.0;

// The sockets libspnav tries, in its order, as text: "/var/run/spnav.sock", or with
// SPNAV_SOCKET set, "SOCKET or /var/run/spnav.sock".
std::string spacenavSockets();

// Connects to spacenavd and attaches the device `name` with the 3-D mouse as its stylus source.
// False, with nothing attached, when no daemon answers or another stylus has the 3-D mouse
// already; `error` then says why.
bool attachSpacemouse(const char* name, std::string& error);

} // namespace tolvane::devsim
