// SPDX-License-Identifier: Apache-2.0
// Arm 1's pose from the text file "ri10vod.txt" in the working directory.
#pragma once

namespace tolvane {

// Reads up to seven angles (degrees, S1..W2) into arm1Angles; prints a message when unreadable.
void readJointAngleFile();

} // namespace tolvane
