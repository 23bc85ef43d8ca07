// SPDX-License-Identifier: Apache-2.0
// The "Styluses" tab of the insight panel: sources attached to and detached from stylus 1 and 2
// while the studio runs (scripted paths, game controllers, the 3-D mouse, a replay file), each
// stylus's source, connection, position, orientation and buttons live, continuous tracking on
// or off, and a recording started and stopped into a file named in the tab, by the rules of
// tolvane-sim's --record (haptics/stylus_sim/stylus_session.hpp, session_recording.hpp).
#pragma once

#include <string>
#include <vector>

namespace tolvane {
struct SceneState;
}

namespace tolvane::studio {

class RunFiles;
struct Studio;

// What the tab keeps between frames: the sources picked, the files named, and a recording whose
// first frame is still to be named.
struct StylusTab {
    int kind[2] = {0, 0};                           // each stylus's SourceKind in the tab's list
    char replayFile[256] = "tolvane-recording.txt"; // the recording a "Replay file" source plays
    char recordFile[256] = "tolvane-recording.txt"; // the file Record writes
    bool announcePending = false; // a recording started and its first frame not yet named
    bool stopsAtExit = false;     // the recording is stopped at the process's exit
    std::string message;          // what the tab's last action printed, shown in the tab
};

// The source kinds the tab offers, in its order.
enum class SourceKind { Scripted, Controllers, SpaceMouse, Replay };

// The source name stylus_session takes for a kind ("scripted", "replay:FILE", ...).
std::string sourceName(SourceKind kind, const std::string& replayFile);

// Attaches the tab's source to stylus 1 or 2 and prints what happened: "Stylus 1: scripted
// attached" (with the styluses it took), or the refusal (a replay of a file the run writes as it
// goes among them).
// `scene` takes whether device 1 runs; `runFiles`: the run's files.
bool attachFromPanel(SceneState& scene, const RunFiles& runFiles, int stylus, SourceKind kind,
                     const std::string& replayFile);
// Detaches stylus 1 or 2 and prints "Stylus N detached".
void detachFromPanel(int stylus);
// Whether stylus 1 or 2 has a source attached (live or a replay): a detached one holds still,
// and turns no hand.
bool stylusAttached(int stylus);
// How many styluses have a source attached, 0 to 2.
int attachedStyluses();
// Starts recording into `path`, or prints the refusal: with no stylus attached, or when `path`
// is a file of the run (run_files.hpp: the replayed files, the command line's outputs, the pose
// file).
bool startRecordingFromPanel(StylusTab& tab, const RunFiles& runFiles, const std::string& path);
// After each drawn frame: once the recording started from the panel holds its first readings,
// prints "Recording into FILE from frame N" (frames as the angle file counts them, `framesDrawn`
// so far): with
// tracking on, frame N + k - 1 shows the arms' pose of the file's reading k. A write of the
// recording that failed stops it at once, as below.
void announceRecordingStart(StylusTab& tab, long framesDrawn);
// Stops the recording, printing "Recording stopped: FILE, N lines" (a line a stylus a frame), or
// "Recording failed: FILE: writing failed: REASON" when a write, the close or the rename failed
// (the file is left as it was, and the process ends with status 1 where it would have ended
// with 0).
bool stopRecordingFromPanel();

// The tab's contents (inside an ImGui window).
void drawStylusTab(Studio& studio);

} // namespace tolvane::studio
