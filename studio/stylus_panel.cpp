// SPDX-License-Identifier: Apache-2.0
// The stylus tab: sources, statuses, tracking and recording.
#include "studio/stylus_panel.hpp"

#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/exit_path.hpp"
#include "haptics/stylus_sim/session_recording.hpp"
#include "haptics/stylus_sim/stylus_session.hpp"
#include "studio/insight_panel.hpp"
#include "studio/run_files.hpp"
#include "studio/studio_state.hpp"
#include "studio/ui_pixels.hpp"

namespace tolvane::studio {

namespace {

// Turns the tab's widgets into calls on the devsim session and recording functions and prints each
// outcome to standard output. Device and recording state is queried afresh from devsim rather than
// cached, while StylusTab keeps what must last between frames. drawStylusTab handles clicks as it
// draws, then copies what they added to the log into the tab's message. A recording spans several
// frames: startRecordingFromPanel leaves an announcement pending, announceRecordingStart makes it
// once lines exist, and stopRecordingFromPanel ends the recording after a click, a failed write or
// at process exit.
const char* connectionText(devsim::StylusConnection c) {
    switch (c) {
    case devsim::StylusConnection::Detached:
        return "detached";
    case devsim::StylusConnection::Waiting:
        return "waiting for stylus 1";
    case devsim::StylusConnection::Failed:
        return "its device failed to start";
    case devsim::StylusConnection::Running:
        return "running";
    }
    return "";
}

// Works from one status snapshot, so a click on Attach or Detach shows in these lines on the next
// frame. `stylus` must be 1 or 2, as it indexes tab.kind at stylus - 1.
void stylusSection(Studio& studio, int stylus) {
    StylusTab& tab = studio.stylusTab;
    const devsim::StylusStatus s = devsim::stylusStatus(stylus);
    // Both sections use the same widget labels, so the stylus number goes into the ImGui ids to
    // keep them distinct; PopID at the end must match.
    ImGui::PushID(stylus);
    ImGui::Text("Stylus %d (%s)", stylus, stylus == 1 ? "Default PHANToM" : "PHANToM2");
    ImGui::Text("Source: %s, %s%s", s.source.empty() ? "none" : s.source.c_str(),
                connectionText(s.connection),
                s.source.empty() || s.sourceConnected ? "" : " (its device is not there)");
    // The same lines whether attached or not, so that the controls below stay in place.
    if (s.connection != devsim::StylusConnection::Detached) {
        // Columns of the rotation (OpenGL order): the stylus's x and z axes.
        const double* r = s.rotation;
        ImGui::Text("Position %.1f %.1f %.1f mm", s.position[0], s.position[1], s.position[2]);
        // A column takes four entries, so the x axis starts at r[0] and the z axis, column 2, at 2
        // * 4 = r[8].
        ImGui::Text("Axes: x (%.2f %.2f %.2f)  z (%.2f %.2f %.2f)", r[0], r[1], r[2], r[8], r[9],
                    r[10]);
        ImGui::Text("Button 1: %s   Button 2: %s", s.button1 ? "held" : "up",
                    s.button2 ? "held" : "up");
    } else {
        ImGui::TextDisabled("Position: -");
        ImGui::TextDisabled("Axes: -");
        ImGui::TextDisabled("Buttons: -");
    }
    // The order must match SourceKind, because the picked index is cast to it: "Replay file" is
    // index 3, SourceKind::Replay.
    const char* kinds[] = {"Scripted paths", "Game controllers", "3-D mouse", "Replay file"};
    ImGui::SetNextItemWidth(uiPixels(170));
    ImGui::Combo("##kind", &tab.kind[stylus - 1], kinds, 4);
    ImGui::SameLine();
    if (ImGui::Button("Attach")) {
        attachFromPanel(studio.scene, studio.files, stylus, SourceKind(tab.kind[stylus - 1]),
                        tab.replayFile);
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(s.source.empty());
    if (ImGui::Button("Detach")) {
        detachFromPanel(stylus);
    }
    ImGui::EndDisabled();
    ImGui::PopID();
}

} // namespace

// Only a replay uses `replayFile`: "a.txt" gives "replay:a.txt".
std::string sourceName(SourceKind kind, const std::string& replayFile) {
    switch (kind) {
    case SourceKind::Scripted:
        return "scripted";
    case SourceKind::Controllers:
        return "controllers";
    case SourceKind::SpaceMouse:
        return "spacemouse";
    case SourceKind::Replay:
        return "replay:" + replayFile;
    }
    return "";
}

// Either refusal, the file clash or the session's own, returns before `scene` is touched.
bool attachFromPanel(SceneState& scene, const RunFiles& runFiles, int stylus, SourceKind kind,
                     const std::string& replayFile) {
    const std::string name = sourceName(kind, replayFile);
    // A replay of a file the run writes as it goes would play what it is writing.
    const std::string clash =
        kind == SourceKind::Replay ? runFiles.clash(replayFile, FileRole::Replay) : "";
    if (!clash.empty()) {
        std::printf("Stylus %d: %s not attached: %s\n", stylus, name.c_str(), clash.c_str());
        return false;
    }
    const devsim::AttachResult r = devsim::attachSource(stylus, name);
    if (!r.attached) {
        std::printf("Stylus %d: %s not attached: %s\n", stylus, name.c_str(), r.message.c_str());
        return false;
    }
    scene.hapticsActive = r.hapticsActive;
    // A source may take both styluses: first = 1 with count = 2 prints "Styluses 1 and 2".
    if (r.count > 1) {
        std::printf("Styluses %d and %d: %s attached\n", r.first, r.first + 1, name.c_str());
    } else {
        std::printf("Stylus %d: %s attached\n", r.first, name.c_str());
    }
    return true;
}

// With no source attached it returns without printing, so the tab's last message stays.
void detachFromPanel(int stylus) {
    if (devsim::stylusStatus(stylus).source.empty()) {
        return;
    }
    devsim::detachSource(stylus);
    std::printf("Stylus %d detached\n", stylus);
}

// The test is the source name, not the connection, so a source whose device failed to start still
// counts as attached while its name is set.
bool stylusAttached(int stylus) {
    return !devsim::stylusStatus(stylus).source.empty();
}

int attachedStyluses() {
    return (stylusAttached(1) ? 1 : 0) + (stylusAttached(2) ? 1 : 0);
}

bool startRecordingFromPanel(StylusTab& tab, const RunFiles& runFiles, const std::string& path) {
    std::string error;
    if (devsim::stylusStatus(1).source.empty() && devsim::stylusStatus(2).source.empty()) {
        error = "no stylus is attached";
    } else if (!devsim::recordingFileStatus().running) {
        // Skipped while a recording is running; startRecordingFile then decides the outcome.
        error = runFiles.clash(path, FileRole::Recording);
    }
    std::vector<std::string> inUse;
    for (const files::FileInUse& f : runFiles.inUse(FileRole::Recording)) {
        inUse.push_back(f.path);
    }
    // An error found above short-circuits the start, so that reason is the one printed and no file
    // is opened here.
    if (!error.empty() || !devsim::startRecordingFile(path, inUse, error)) {
        std::printf("Recording not started: %s\n", error.c_str());
        return false;
    }
    // The process may end while it records: the file is then put in place, or its failure
    // counts in the exit status.
    if (!tab.stopsAtExit) {
        // atexit returns 0 on success, so the flag is set only once the handler is registered.
        // Later recordings then don't register it again, and a failed registration is retried at
        // the next start.
        tab.stopsAtExit = std::atexit([] { stopRecordingFromPanel(); }) == 0;
    }
    tab.announcePending = true; // the frame that writes the first readings is named once known
    return true;
}

void announceRecordingStart(StylusTab& tab, long framesDrawn) {
    const devsim::RecordingFileStatus rec = devsim::recordingFileStatus();
    if (rec.running && !rec.error.empty()) {
        tab.announcePending = false;
        stopRecordingFromPanel(); // a write failed: said at once, and the recording ends
        return;
    }
    if (!tab.announcePending) {
        return;
    }
    if (!rec.running) {
        // The recording ended before its first readings were seen, so there is no frame to name.
        tab.announcePending = false;
    } else if (rec.lines > 0) {
        // With zero lines the announcement stays pending for a later frame. With framesDrawn = 41
        // it names frame 42.
        tab.announcePending = false;
        // Tracking takes a reading at the frame after the one that read it.
        std::printf("Recording into %s from frame %ld\n", rec.path.c_str(), framesDrawn + 1);
    }
}

bool stopRecordingFromPanel() {
    // Taken before the stop, since the message below needs the path and line count of the
    // recording being ended. When none was running, a successful stop prints nothing, which keeps
    // the exit handler quiet.
    const devsim::RecordingFileStatus before = devsim::recordingFileStatus();
    std::string error;
    if (!devsim::stopRecordingFile(error)) {
        std::printf("Recording failed: %s\n", error.c_str());
        failExit();
        return false;
    }
    if (before.running) {
        std::printf("Recording stopped: %s, %ld lines\n", before.path.c_str(), before.lines);
    }
    return true;
}

void drawStylusTab(Studio& studio) {
    StylusTab& tab = studio.stylusTab;
    SceneState& scene = studio.scene;
    // What the tab's buttons print below is shown in the tab too, whole.
    const unsigned long logVersion = studio.log.version();
    // Both marks must be taken before the first button is drawn, or its output would be missed by
    // printedSince below.
    const std::size_t logSize = studio.log.text().size();
    stylusSection(studio, 1);
    ImGui::Separator();
    stylusSection(studio, 2);
    // A negative width makes ImGui stop the field that far from the right edge, leaving room for
    // its label.
    ImGui::SetNextItemWidth(-uiPixels(110));
    ImGui::InputText("replay file", tab.replayFile, sizeof tab.replayFile);
    ImGui::Separator();
    // ImGui's checkbox needs a bool while the scene keeps an int, so the value is copied out and
    // written back only on a change.
    bool tracking = scene.continuousTracking != 0;
    ImGui::BeginDisabled(scene.hapticsActive == 0);
    if (ImGui::Checkbox("Tracking: the arms follow the styluses", &tracking)) {
        scene.continuousTracking = tracking ? 1 : 0;
    }
    ImGui::EndDisabled();
    // One snapshot serves the field, the button and the status text, so they agree within a frame;
    // the file name is locked while recording.
    const devsim::RecordingFileStatus rec = devsim::recordingFileStatus();
    ImGui::SetNextItemWidth(-uiPixels(110));
    ImGui::BeginDisabled(rec.running);
    ImGui::InputText("record file", tab.recordFile, sizeof tab.recordFile);
    ImGui::EndDisabled();
    if (!rec.running) {
        if (ImGui::Button("Record")) {
            startRecordingFromPanel(tab, studio.files, tab.recordFile);
        }
    } else if (ImGui::Button("Stop recording")) {
        stopRecordingFromPanel();
    }
    ImGui::SameLine();
    if (rec.running) {
        ImGui::Text("recording: %ld lines", rec.lines);
    } else if (!rec.error.empty()) {
        // The text goes through "%s" so that a percent sign in it isn't read as a format.
        ImGui::TextColored(ImVec4(1, 0.5f, 0.4f, 1), "%s", rec.error.c_str());
    } else if (!rec.path.empty()) {
        ImGui::Text("%s: %ld lines", rec.path.c_str(), rec.lines);
    }
    std::string printed = printedSince(studio.log, logSize, logVersion);
    // Most frames print nothing, so the message is replaced only by new output and otherwise stays
    // visible.
    if (!printed.empty()) {
        tab.message = std::move(printed);
    }
    if (!tab.message.empty()) {
        ImGui::Separator();
        ImGui::TextWrapped("%s", tab.message.c_str());
    }
}

} // namespace tolvane::studio
