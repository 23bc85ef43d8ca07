// Arm 1's pose from the text file "ri10vod.txt": seven numbers in degrees (S1..W2) in the C
// library's floating-point syntax, separated by any white space. The values are stored one after
// another until the first token that is not a number; later joints keep their angles.
#include "app/joint_angle_file.hpp"

#include <cmath>
#include <cstdio>

#include "app/scene_state.hpp"

namespace tolvane {

void readJointAngleFile() {
    std::FILE* file = std::fopen("ri10vod.txt", "r");
    if (file == nullptr) {
        std::printf("No [ri10vod.txt] file\n");
        return;
    }

    // Fill a copy so that a file that opens but cannot be read (a directory, an I/O error)
    // leaves the pose as it was.
    JointAngles angles = scene.arm1Angles;
    for (int joint = 0; joint < 7; ++joint) {
        float value = 0;
        if (std::fscanf(file, "%f", &value) != 1) {
            break;
        }
        // "nan", "inf" and numbers beyond the float range are not angles: stop as at a word.
        if (!std::isfinite(value)) {
            break;
        }
        angles[joint] = value;
    }
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);

    if (readFailed) {
        std::printf("No [ri10vod.txt] file\n");
        return;
    }
    scene.arm1Angles = angles;
}

} // namespace tolvane
