// Arm 1's pose from the text file "ri10vod.txt".
#include "app/joint_angle_file.hpp"

namespace tolvane {

void readJointAngleFile() {}

} // namespace tolvane
