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

#include "haptics/stylus_sim/stylus_recording.hpp"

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

// The kinds of source.
enum class StylusSourceKind { Scripted, Controllers, Spacemouse, Replay };

// One source name, read: its kind and, for a replay, its recording, checked whole already.
struct StylusSourceName {
    StylusSourceKind kind = StylusSourceKind::Scripted;
    std::string name;           // as given
    CheckedRecording recording; // a replay's
};
// Reads one source name; false with the refusal in `fault` (an unknown name, or a replay file
// that openRecording refuses).
bool parseStylusSource(const std::string& name, StylusSourceName& out, std::string& fault);
// Attaches `source` to at most `room` styluses from stylus `first` on (an index into `names`):
// scripted paths to all of them, game controllers to as many as are connected, the 3-D mouse to
// the first, a replay's recorded stylus 1 to the first and its stylus 2 to the next. Each device
// it fills gets the source's name. Returns how many it attached, the first `first` on; none with
// the reason in `fault`.
int attachStylusSource(const StylusSourceName& source, int first, int room,
                       const char* const names[2], std::string& fault);

// Attaches the styluses that `list` names, stylus 1 as the device names[0] and stylus 2 as
// names[1]. A list with an unknown name, a name twice, more than two sources or a replay file
// that is refused (stylus_recording.hpp) is refused before anything is attached. A source that
// finds no device has its line, which also says when the run goes on without haptics (no stylus 1)
// or without stylus 2. Each source is attached by attachStylusSource.
SourcesOutcome attachStylusSources(const std::string& list, const char* const names[2]);

} // namespace tolvane::devsim
