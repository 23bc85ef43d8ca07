// SPDX-License-Identifier: Apache-2.0
// The run-time recording's file: refusals, whole-line writes and the close.
#include "haptics/stylus_sim/session_recording.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "haptics/haptic_session.hpp"
#include "haptics/stylus_sim/file_identity.hpp"
#include "haptics/stylus_sim/replay_timeline.hpp"
#include "haptics/stylus_sim/stylus_recording.hpp"

namespace tolvane::devsim {

namespace {

RecordingFileStatus state;
int fd = -1;
// Advanced only after a call's text is out completely, so it is also the length to cut the file
// back to after a partial write.
unsigned long long written = 0; // bytes of whole lines in the file

void fail(int reason) {
    state.error = state.path + ": writing failed: " + std::strerror(reason);
}

// Writes one or more whole lines; a write that fails part-way is taken back to the last whole
// line.
void writeLines(const char* text, size_t length) {
    // After the first failure later lines are dropped, so nothing follows the cut, where the file
    // offset would no longer match the file's end.
    if (fd < 0 || !state.error.empty()) {
        return;
    }
    size_t done = 0;
    while (done < length) {
        // write may take fewer bytes than asked; the loop goes on from `done` until the whole text
        // is out.
        const ssize_t n = ::write(fd, text + done, length - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A write of zero bytes sets no errno, so it is reported as a full disk. The reason is
            // saved before ftruncate can change errno.
            const int reason = n < 0 ? errno : ENOSPC;
            if (done > 0) {
                static_cast<void>(ftruncate(fd, off_t(written)) == 0);
            }
            fail(reason);
            return;
        }
        done += size_t(n);
    }
    written += length;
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
    // recordingRuns also covers a recording started elsewhere, which has no path in `state`; hence
    // the two messages.
    if (recordingRuns()) {
        error = state.running ? "a recording runs already, into " + state.path
                              : "a recording runs already";
        return false;
    }
    if (path.empty()) {
        error = "no file named for the recording";
        return false;
    }
    // These comparisons come before the open and the truncation, which would otherwise empty a
    // file that is still being read or written.
    for (const std::string& replayed : replayedFiles()) {
        if (sameFile(path, replayed)) {
            error = path + " names the replayed file (" + replayed + ")";
            return false;
        }
    }
    for (const std::string& other : inUse) {
        if (!other.empty() && sameFile(path, other)) {
            error = path + " names a file in use (" + other + ")";
            return false;
        }
    }
    struct stat st {};
    // A failing stat is no refusal: the file may not exist yet, and O_CREAT makes it below.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = notRegularFile(path, st.st_mode); // looked at before opening it does anything
        return false;
    }
    int opened;
    do {
        // O_TRUNC is left out on purpose: the contents go only once the descriptor is known to be
        // a regular file. O_NONBLOCK keeps the open from waiting for a reader should the name have
        // become a FIFO since the check above.
        opened = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    } while (opened < 0 && errno == EINTR);
    if (opened < 0) {
        error = path + ": cannot be written: " + std::strerror(errno);
        return false;
    }
    if (fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = notRegularFile(path, st.st_mode);
        ::close(opened);
        return false;
    }
    if (ftruncate(opened, 0) != 0) {
        error = path + ": cannot be written: " + std::strerror(errno);
        ::close(opened);
        return false;
    }
    // The static registers the exit handler once, at the first start that gets this far, however
    // many recordings follow.
    static const bool closedAtExit = std::atexit(closeAtExit) == 0;
    static_cast<void>(closedAtExit);
    // Descriptor, count and a fresh state must be in place before startRecording, which already
    // sends the format line through writeLines; an error left from an earlier recording would make
    // that line be dropped.
    fd = opened;
    written = 0;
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
    // The recorder stops before the descriptor closes, so it has no chance to write to a closed
    // one.
    stopRecording();
    // A close can report a late write error. An earlier failure is kept in preference, as it is
    // the first cause.
    if (::close(fd) != 0 && state.error.empty()) {
        fail(errno);
    }
    fd = -1;
    // Path, line count and error stay readable through recordingFileStatus until the next start.
    state.running = false;
    error = state.error;
    return state.error.empty();
}

RecordingFileStatus recordingFileStatus() {
    return state;
}

} // namespace tolvane::devsim
