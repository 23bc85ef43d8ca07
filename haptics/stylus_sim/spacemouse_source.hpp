// SPDX-License-Identifier: Apache-2.0
// A live stylus from a 3-D mouse (SpaceNavigator, SpaceMouse and the like) served by the user's
// spacenavd, spoken to in its native protocol on its socket (spacenav_link.hpp): the socket that
// SPNAV_SOCKET names, then spacenavd's default, /var/run/spnav.sock, as libspnav tries them.
//
// Rate control by the live sources' rate law (rate_control.hpp), 350 counts being full
// deflection: a motion event's x, y and z move the stylus along its workspace's +x, +y and +z,
// its rx, ry and rz turn it about +x, +y and +z; its values hold until the next motion event.
// The device's buttons 0 and 1 are buttons 1 and 2.
//
// Once a frame the source reads what waits on the socket, without waiting and at most
// kSpacenavFramePackets packets: motion events count by the latest, button and device events in
// their order, the rest waits for the next frame. A frame that finds kSpacenavFullPackets (192)
// or more waiting may have missed events the daemon dropped (it keeps about 278 for a client):
// the held motion ends, the motion events waiting are passed over, and motion counts again from
// the first read that finds fewer. A device-removed event
// holds the stylus where it is with its buttons released; a device-added event lets it carry on.
// A connection that ends, fails or carries what is not the protocol counts as a removal, and the
// source connects again, at most once a second on the simulation's clock; until the daemon has
// answered the greeting and said that it has a device, the stylus holds.
#pragma once

#include <string>
#include <vector>

namespace tolvane::devsim {

// Counts of a motion event's axis at full deflection.
inline constexpr double kSpacemouseFullDeflection = 350.0;
// Seconds between two tries to connect to the daemon again.
inline constexpr double kSpacemouseRetrySeconds = 1.0;
// Seconds attachSpacemouse waits at most for the daemon's answers before the run starts.
inline constexpr double kSpacemouseStartSeconds = 0.5;

// The sockets tried, in order: SPNAV_SOCKET's when it is set (and not the default), then
// "/var/run/spnav.sock".
std::vector<std::string> spacenavSocketPaths();

// Connects to spacenavd and attaches the device `name` with the 3-D mouse as its stylus source.
// It waits up to kSpacemouseStartSeconds for the daemon to answer the greeting and the device
// query; a daemon that answers later keeps the stylus, held until it answers. False, with nothing
// attached and the reason in `error`, when no daemon takes the connection ("no 3-D mouse daemon
// at SOCKET (REASON)[ or SOCKET (REASON)]"), when the daemon says it has no device ("no 3-D mouse
// at SOCKET (spacenavd runs, no device)"), or when another stylus has the 3-D mouse already.
bool attachSpacemouse(const char* name, std::string& error);

} // namespace tolvane::devsim
