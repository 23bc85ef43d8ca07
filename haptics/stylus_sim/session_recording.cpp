// SPDX-License-Identifier: Apache-2.0
// The run-time recording's file: refusals, whole-line writes and the close.
#include "haptics/stylus_sim/session_recording.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "files/beside_file.hpp"
#include "files/file_identity.hpp"
#include "haptics/haptic_session.hpp"
#include "haptics/stylus_sim/replay_timeline.hpp"
#include "haptics/stylus_sim/stylus_recording.hpp"

namespace tolvane::devsim {

namespace {

RecordingFileStatus state;
files::BesideFile file; // the recording, written beside its file and put in its place at the stop

// Writes one or more whole lines; the first failure is kept and nothing more is written.
void writeLines(const char* text, size_t length) {
    if (!file.isOpen() || !state.error.empty()) {
        return;
    }
    if (!file.write(text, length)) {
        state.error = state.path + ": writing failed: " + file.reason();
        file.abandon(); // the file stays as it was before the recording
        return;
    }
    ++state.lines;
}

// The process ends while recording: the file is closed with the rest.
void closeAtExit() {
    std::string ignored;
    stopRecordingFile(ignored);
}

} // namespace

bool startRecordingFile(const std::string& path, const std::vector<std::string>& inUse,
                        std::string& error) {
    if (recordingRuns()) {
        error = state.running ? "a recording runs already, into " + state.path
                              : "a recording runs already";
        return false;
    }
    if (path.empty()) {
        error = "no file named for the recording";
        return false;
    }
    for (const std::string& replayed : replayedFiles()) {
        if (files::sameFile(path, replayed)) {
            error = path + " names the replayed file (" + replayed + ")";
            return false;
        }
    }
    for (const std::string& other : inUse) {
        if (!other.empty() && files::sameFile(path, other)) {
            error = path + " names a file in use (" + other + ")";
            return false;
        }
    }
    std::string reason;
    if (!file.open(path, reason)) {
        error = path +
                (reason.rfind("not a regular file", 0) == 0 ? ": " : ": cannot be written: ") +
                reason;
        return false;
    }
    static const bool closedAtExit = std::atexit(closeAtExit) == 0;
    static_cast<void>(closedAtExit);
    state = RecordingFileStatus{};
    state.running = true;
    state.path = path;
    const char* const names[2] = {kDevice1Name, kDevice2Name};
    startRecording(names, writeLines);
    state.lines = 0; // the first line is the format's, not a reading
    return true;
}

bool stopRecordingFile(std::string& error) {
    if (!state.running) {
        return true;
    }
    stopRecording();
    std::string reason;
    if (state.error.empty() && !file.commit(reason)) {
        state.error = state.path + ": writing failed: " + reason;
    }
    file.abandon();
    state.running = false;
    error = state.error;
    return state.error.empty();
}

RecordingFileStatus recordingFileStatus() {
    return state;
}

} // namespace tolvane::devsim
