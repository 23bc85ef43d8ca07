// SPDX-License-Identifier: Apache-2.0
// Stylus sources attached and detached while the viewer runs, and what each stylus shows.
//
// Stylus 1 is the device "Default PHANToM", stylus 2 "PHANToM2". A source is named as in a source
// list (stylus_sources.hpp: scripted, controllers, spacemouse, replay:FILE) and follows the same
// rules: it takes the stylus named and, when that is stylus 1 and stylus 2 has no source, stylus 2
// as well where it has a second device for it (a second controller, the second stylus of a
// recording; the scripted paths always). Attaching a source plugs its device in; the device
// starts as a user expects: when stylus 1 is attached while no haptics run, the haptic start-up
// runs (device 1, and device 2 when it has a source) and the workspaces are fitted; when stylus
// 2 is attached while device 1 runs alone, device 2 starts and is fitted. Stylus 2 attached while
// stylus 1 has none waits for it. Detaching a stylus pulls its device out: the stylus holds where
// it was with its buttons released, so continuous tracking holds the arm there, and its source
// is closed. Devices started here are shut down by the exit path as those of start-up are.
//
// A recording that runs goes on across every change of source (stylus_recording.hpp). All of it
// runs on the thread of the frame loop; the workspace fit needs the window's GL context current.
#pragma once

#include <memory>
#include <string>

#include "haptics/stylus_sim/replay_timeline.hpp"

namespace tolvane::devsim {

// Where a stylus stands.
enum class StylusConnection {
    Detached, // no source
    Waiting,  // a source, but its device does not run: stylus 2 waits for stylus 1
    Failed,   // a source, but its device failed to start
    Running,  // a source drives its running device
};

// What a stylus shows, for display.
struct StylusStatus {
    std::string source; // the source's name as attached ("scripted", "replay:FILE"); empty: none
    StylusConnection connection = StylusConnection::Detached;
    bool sourceConnected = false;   // the source's own device is there (a controller plugged in)
    double position[3] = {0, 0, 0}; // stylus point, millimetres, physical workspace frame
    // Rotation of the stylus, OpenGL element order (row r, column c at 4c + r).
    double rotation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool button1 = false; // held
    bool button2 = false; // held
};

// What attaching did.
struct AttachResult {
    bool attached = false; // the source drives `first` (and `count` - 1 more) from now on
    int first = 0;         // the first stylus it took (1 or 2); 0 when none
    int count = 0;         // how many styluses it took
    int hapticsActive = 0; // 1 when device 1 runs after the attach (the scene's hapticsActive)
    std::string message;   // why nothing was attached, one line; empty when it was
};

// Attaches the source `name` to stylus `stylus` (1 or 2), in place of the source it has. Refused
// with nothing changed for a stylus other than 1 or 2, a name the source lists refuse, a replay
// file that is refused (stylus_recording.hpp), and "controllers" or "spacemouse" while the other
// stylus has that source;
// a live source that finds no device leaves the stylus detached, its line in `message`.
AttachResult attachSource(int stylus, const std::string& name);
// Detaches stylus 1 or 2: its device is pulled out and its source closed. Nothing happens for a
// stylus without a source.
void detachSource(int stylus);
// What stylus 1 or 2 shows now.
StylusStatus stylusStatus(int stylus);
// The replay that drives stylus 1 or 2 now; nullptr when none does.
std::shared_ptr<ReplayTimeline> stylusReplay(int stylus);

} // namespace tolvane::devsim
