// SPDX-License-Identifier: Apache-2.0
// Every file the studio's run reads or writes, in one place, for the refusal of an output that
// would write over one of them: the command line's outputs (--record, --angles, --call-log),
// the recordings the styluses replay, the file recorded from the Styluses tab and the pose file
// named in the panel. Two names are one file when they are one device and inode, or one path
// once links and folders are resolved (files/file_identity.hpp).
#pragma once

#include <string>
#include <vector>

#include "app/sim_outputs.hpp"
#include "files/file_identity.hpp"

namespace tolvane::studio {

// What the studio is about to do with a file.
enum class FileRole {
    Pose,      // save the pose file
    Recording, // record into it from the Styluses tab
    Replay,    // replay it on a stylus
    Picture,   // save a picture of the view
};

// The files of the run.
class RunFiles {
  public:
    // The pose file named in the panel, as its field edits it.
    char poseFile[256] = "tolvane-pose.txt";

    // The command line's outputs (empty: none).
    void setOutputs(const OutputPaths& outputs);
    // The files a file taken for `role` must not be: for a save or a recording, every file the
    // run reads or writes but itself; for a replay, every file the run writes as it goes (the
    // outputs and the recording).
    std::vector<files::FileInUse> inUse(FileRole role) const;
    // Why `path` cannot be taken for `role` ("PATH names the replayed file (rec.txt)"); empty
    // when it can.
    std::string clash(const std::string& path, FileRole role) const;

  private:
    std::vector<files::FileInUse> outputs_;
};

} // namespace tolvane::studio
