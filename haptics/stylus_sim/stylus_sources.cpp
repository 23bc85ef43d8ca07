// SPDX-License-Identifier: Apache-2.0
// Stylus sources by name, and a list of them filling the two styluses in order.
#include "haptics/stylus_sim/stylus_sources.hpp"

#include <algorithm>

#include "haptics/stylus_sim/controller_source.hpp"
#include "haptics/stylus_sim/scripted_paths.hpp"
#include "haptics/stylus_sim/simulation.hpp"
#include "haptics/stylus_sim/spacemouse_source.hpp"
#include "haptics/stylus_sim/stylus_recording.hpp"

namespace tolvane::devsim {

namespace {

using Kind = StylusSourceKind;
using Named = StylusSourceName;

// parseStylusSource compares this prefix with the start of a name and cuts it off to get the file.
const std::string kReplay = "replay:";

// Splits and parses the list; false with the refusal in `fault`.
bool parseList(const std::string& list, std::vector<Named>& out, std::string& fault) {
    std::vector<std::string> names;
    size_t from = 0;
    while (true) {
        const size_t comma = list.find(',', from);
        // At the last name comma is npos, and substr then takes all that is left. For
        // "spacemouse,controllers" the first pass takes 10 characters from 0 and the second starts
        // at 11. A trailing comma leaves an empty last name, which parseStylusSource refuses.
        names.push_back(list.substr(from, comma == std::string::npos ? comma : comma - from));
        if (comma == std::string::npos) {
            break;
        }
        from = comma + 1;
    }
    // Unknown names first, whatever their place, then the list's shape.
    for (const std::string& name : names) {
        Named n;
        if (!parseStylusSource(name, n, fault)) {
            return false;
        }
        // The whole name is compared, so two replays of different files pass while the same kind
        // of live source twice does not.
        for (const Named& earlier : out) {
            if (earlier.name == name) {
                fault = "stylus source \"" + name + "\" is named twice";
                return false;
            }
        }
        out.push_back(std::move(n));
    }
    if (out.size() > 2) {
        fault = "at most two stylus sources, one for each stylus: \"" + list + "\"";
        return false;
    }
    return true;
}

// Compares the text of the names, not the pointers.
bool attached(const char* name) {
    for (const std::string& n : attachedDevices()) {
        if (n == name) {
            return true;
        }
    }
    return false;
}

// Attaches `source` as attachStylusSource does, but for the devices' source names.
int attachKind(const Named& source, int first, int room, const char* const names[2],
               std::string& fault) {
    switch (source.kind) {
    case Kind::Scripted:
        for (int i = 0; i < room; ++i) {
            const int stylus = first + i;
            // The path follows the stylus index, not the loop count, so a source that starts at
            // stylus 2 still gets the second path.
            setStylusScript(names[stylus], stylus == 0 ? scriptedStylus1 : scriptedStylus2);
        }
        return room;
    case Kind::Controllers: {
        std::string error;
        // Shifting the array makes names[first] the first entry to fill, and room keeps the call
        // within the two names.
        const int n = attachControllers(names + first, room, error);
        if (n < 0) {
            fault = "game controllers unavailable (" + error + ")";
        } else if (n == 0) {
            fault = "no game controller or joystick connected";
        }
        // A failure counts as none attached, because attachStylusSources reports a fault only when
        // the count is exactly 0.
        return n < 0 ? 0 : n;
    }
    case Kind::Spacemouse:
        return attachSpacemouse(names[first], fault) ? 1 : 0;
    case Kind::Replay: {
        // The recording's stylus 1 plays on the first stylus this source fills, its stylus 2 on
        // the next when there is room.
        const char* const onto[2] = {names[first], room > 1 ? names[first + 1] : nullptr};
        return attachRecording(source.recording, onto);
    }
    }
    return 0;
}

} // namespace

bool parseStylusSource(const std::string& name, StylusSourceName& out, std::string& fault) {
    // Filled in before any check, so `out` is meaningful only when the result is true.
    out.name = name;
    if (name == "scripted") {
        out.kind = Kind::Scripted;
    } else if (name == "controllers") {
        out.kind = Kind::Controllers;
    } else if (name == "spacemouse") {
        // The size test sends a bare "replay:" without a file to the unknown names.
        out.kind = Kind::Spacemouse;
    } else if (name.compare(0, kReplay.size(), kReplay) == 0 && name.size() > kReplay.size()) {
        out.kind = Kind::Replay;
        return openRecording(name.substr(kReplay.size()), out.recording, fault);
    } else {
        fault = "unknown stylus source \"" + name + "\"; use " + kStylusSourceNames;
        return false;
    }
    return true;
}

int attachStylusSource(const StylusSourceName& source, int first, int room,
                       const char* const names[2], std::string& fault) {
    const int n = attachKind(source, first, room, names, fault);
    for (int i = 0; i < n; ++i) {
        // attachSource compares this name to keep one live source from driving both styluses.
        attachDevice(names[first + i]).sourceName = source.name;
    }
    return n;
}

SourcesOutcome attachStylusSources(const std::string& list, const char* const names[2]) {
    SourcesOutcome outcome;
    std::vector<Named> sources;
    std::string fault;
    if (!parseList(list, sources, fault)) {
        outcome.refused = true;
        outcome.lines.push_back(fault);
        return outcome;
    }
    // Taken from the parsed list before anything is attached, so a path is listed whether or not
    // its replay gets a stylus.
    for (const Named& source : sources) {
        if (source.kind == Kind::Replay) {
            outcome.replayed.push_back(source.recording.path);
        }
    }
    std::vector<std::string> faults;
    int next = 0; // the first stylus no source has taken
    for (size_t i = 0; i < sources.size() && next < 2; ++i) {
        const int after = int(sources.size() - i - 1);
        // A single source gets room 2 - 0 - 0 = 2. With two, the first gets 2 - 0 - 1 = 1; if it
        // finds nothing, next stays 0 and the second gets 2.
        const int room = std::max(1, 2 - next - after);
        // Keeps the reason of an earlier source from being reported for this one.
        fault.clear();
        if (attachStylusSource(sources[i], next, room, names, fault) == 0) {
            faults.push_back(fault);
        }
        while (next < 2 && attached(names[next])) {
            ++next;
        }
    }
    // Decided once all sources had their turn, since a later one may fill what an earlier one
    // left: with no 3-D mouse but two controllers, "spacemouse,controllers" fills both styluses
    // and the mouse's line gets no suffix.
    const char* without = !attached(names[0])   ? "; running without haptics"
                          : !attached(names[1]) ? "; running without stylus 2"
                                                : "";
    for (const std::string& f : faults) {
        outcome.lines.push_back(f + without);
    }
    return outcome;
}

} // namespace tolvane::devsim
