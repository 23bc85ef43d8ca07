// SPDX-License-Identifier: Apache-2.0
// The stylus sources of the demonstration viewer, by name, and how a list of them fills the two
// styluses.
//
// Names: "scripted" (the scripted paths, scripted_paths.hpp), "controllers" (game controllers
// and joysticks, controller_source.hpp), "spacemouse" (a 3-D mouse through spacenavd,
// spacemouse_source.hpp) and "replay:FILE" (a recording, stylus_recording.hpp).
//
// A list, "SOURCE[,SOURCE]", fills stylus 1, then stylus 2, in its order: each source takes the
// next free styluses, as many as it has devices for, but leaves one for the source after it; a
// source that finds no device leaves its styluses to the next. "controllers" alone takes the
// first two controllers; "spacemouse,controllers" gives stylus 1 to the 3-D mouse and stylus 2
// to the first controller.
#pragma once

#include <string>
#include <vector>

namespace tolvane::devsim {

// The accepted names, as the refusal of another one lists them.
inline constexpr const char* kStylusSourceNames =
    "scripted, controllers, spacemouse or replay:FILE";

// What attaching a list of sources did.
struct SourcesOutcome {
    bool refused = false;              // the list was not accepted; nothing was attached
    std::vector<std::string> lines;    // messages for standard error, one a line, without a prefix
    std::vector<std::string> replayed; // the recordings the replay sources play, in list order
};

// Attaches the styluses that `list` names, stylus 1 as the device names[0] and stylus 2 as
// names[1]. A list with an unknown name, a name twice, more than two sources or a replay file
// that is refused (stylus_recording.hpp) is refused before anything is attached. A source that
// finds no device has its line, which also says when the run goes on without haptics (no stylus 1)
// or without stylus 2.
SourcesOutcome attachStylusSources(const std::string& list, const char* const names[2]);

} // namespace tolvane::devsim
