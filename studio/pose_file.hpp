// SPDX-License-Identifier: Apache-2.0
// Poses of both arms in a small versioned text file, and the viewer's angle file read into
// either arm with a line that says which angles it took.
//
// A pose file is UTF-8 text, one record a line, numbers in the C locale's "%.9g" (each float
// reads back to the same bits):
//   tolvane-studio pose 1
//   arm1 angles S1 S2 S3 E1 E2 W1 W2     degrees
//   arm1 target X Y Z                    cm, arm 1 base frame
//   arm2 angles S1 S2 S3 E1 E2 W1 W2
//   arm2 target X Y Z                    cm, arm 2 base frame
//   hand AZIMUTH ELEVATION ROLL          degrees, the hand orientation of both arms
// The first line names the format and its version; the five records follow in any order, each
// once; blank lines and lines starting with '#' are skipped; CR LF line ends and a UTF-8
// byte-order mark at the start are taken. A file that breaks any of this is refused whole and
// nothing changes.
#pragma once

#include <string>

#include "kinematics/matrix4f.hpp"

namespace tolvane {
struct SceneState;
}

namespace tolvane::studio {

class RunFiles;

// Everything a pose file holds.
struct Pose {
    JointAngles arm1Angles, arm2Angles; // degrees
    Vec3f arm1Target, arm2Target;       // cm, each in its arm's base frame
    float hand[3] = {0, 0, 0};          // hand azimuth, elevation, roll, degrees
};

// The current pose of `scene`.
Pose currentPose(const SceneState& scene);
// Puts `pose` into `scene`.
void applyPose(SceneState& scene, const Pose& pose);

// The text of a pose file for `pose`.
std::string formatPose(const Pose& pose);
// Reads the text of a pose file into `pose`; false with the reason in `error` (pose unchanged).
bool parsePose(const std::string& text, Pose& pose, std::string& error);

// Writes the pose of `scene` to `path` whole or not at all (files/beside_file.hpp), refusing a
// file of the run (`runFiles`) and one that is not a regular file; prints one line saying what
// happened; true when written.
bool savePoseFile(const SceneState& scene, const RunFiles& runFiles, const std::string& path);
// Reads `path` into `scene`, refusing a file that is not a regular one without waiting on it;
// prints one line saying what happened; true when loaded.
bool loadPoseFile(SceneState& scene, const std::string& path);

// Reads "ri10vod.txt" in the working directory into arm 1's or arm 2's angles of `scene`, as the
// viewer's "g" reads it into arm 1, and prints one line naming the angles taken and those kept.
void loadAngleFileInto(SceneState& scene, int arm);

} // namespace tolvane::studio
