// SPDX-License-Identifier: Apache-2.0
// The files of the studio's run.
#include "studio/run_files.hpp"

#include "haptics/stylus_sim/replay_timeline.hpp"
#include "haptics/stylus_sim/session_recording.hpp"

namespace tolvane::studio {

// Rebuilds the list from scratch, so a second call drops the earlier outputs; an empty path adds
// no entry.
void RunFiles::setOutputs(const OutputPaths& outputs) {
    outputs_.clear();
    const files::FileInUse named[] = {{"the --record file", outputs.record},
                                      {"the --angles file", outputs.angles},
                                      {"the --call-log file", outputs.callLog}};
    for (const files::FileInUse& f : named) {
        if (!f.path.empty()) {
            outputs_.push_back(f);
        }
    }
}

std::vector<files::FileInUse> RunFiles::inUse(FileRole role) const {
    std::vector<files::FileInUse> list = outputs_;
    const devsim::RecordingFileStatus recording = devsim::recordingFileStatus();
    // A recording's own file is left out for the Recording role, which would otherwise clash with
    // itself; a replay still gets it, as the file is being written.
    if (recording.running && role != FileRole::Recording) {
        list.push_back({"the file being recorded", recording.path});
    }
    // A replay only reads, so files that are themselves being replayed, and the pose file, are no
    // obstacle to it.
    if (role == FileRole::Replay) {
        return list;
    }
    for (const std::string& replayed : devsim::replayedFiles()) {
        list.push_back({"the replayed file", replayed});
    }
    if (role != FileRole::Pose) {
        list.push_back({"the pose file", poseFile});
    }
    return list;
}

std::string RunFiles::clash(const std::string& path, FileRole role) const {
    const std::vector<files::FileInUse> list = inUse(role);
    // The result can point into the list, so the list stays a named local until the message is
    // built.
    const files::FileInUse* clash = files::clashingFile(path, list);
    return clash != nullptr ? files::clashMessage(path, *clash) : "";
}

} // namespace tolvane::studio
