// SPDX-License-Identifier: Apache-2.0
// Arm 1's pose from the text file "ri10vod.txt" in the working directory.
#pragma once

#include "kinematics/matrix4f.hpp"

namespace tolvane {

// What one read of the angle file did.
struct AngleFileRead {
    bool read = false; // the file was opened and read (false: missing or unreadable)
    int taken = 0;     // angles stored, S1 onward (0 to 7); the later joints kept theirs
};

// Reads up to seven angles (degrees, S1..W2) from "ri10vod.txt" in the working directory into
// `angles`, as readJointAngleFile() does; a file that cannot be read leaves them as they were.
AngleFileRead readAngleFileInto(JointAngles& angles);

// Reads up to seven angles (degrees, S1..W2) into arm1Angles; prints a message when unreadable.
void readJointAngleFile();

} // namespace tolvane
