// SPDX-License-Identifier: Apache-2.0
// A stylus recording started and stopped while the viewer runs, into a file named then.
//
// The recording is the one `tolvane-sim --record` writes (stylus_recording.hpp: the same format
// and writer), of stylus 1 ("Default PHANToM") and stylus 2 ("PHANToM2") as far as their devices
// are attached when it starts; a stylus attached for the first time later is not in it. It goes
// on across every change of source, and a stylus that is detached (before it starts or while it
// runs) has its held reading written at every frame of the other, so that both styluses keep in
// step and the file replays.
//
// The file's rules are those of --record for a file named while running, but for how it is
// written: a name that is a file the replay plays, or a file named in `inUse` (the process's
// other outputs), is refused; and so is one that is not a regular file (a FIFO, device,
// directory or socket), since a reader that stalls must not hold the window. The recording is
// written as a new file beside the one named (files/beside_file.hpp), each write checked, and
// put in its place at the stop: until then, and for good when a write or the close fails, the
// file named stays as it was. The first failure is kept for recordingFileStatus and nothing more
// is written.
#pragma once

#include <string>
#include <vector>

namespace tolvane::devsim {

// Where the run-time recording stands.
struct RecordingFileStatus {
    bool running = false; // started and not stopped
    std::string path;     // the file, as named; empty before the first start
    long lines = 0;       // readings written to it
    std::string error;    // the write that failed, one line; empty while none has
};

// Starts recording into `path`. False with one line in `error`, and nothing started, when a
// recording runs already (this one or --record's), `path` is empty, names a replayed file or one
// of `inUse`, is not a regular file or cannot be opened for writing.
bool startRecordingFile(const std::string& path, const std::vector<std::string>& inUse,
                        std::string& error);
// Stops the recording and puts its file in place. False with one line in `error` when a write,
// the close or the rename failed (the file named then as it was); nothing happens (true) when no
// run-time recording runs.
bool stopRecordingFile(std::string& error);
// The run-time recording's state.
RecordingFileStatus recordingFileStatus();

} // namespace tolvane::devsim
