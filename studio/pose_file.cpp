// SPDX-License-Identifier: Apache-2.0
// Pose files and the angle file read into either arm.
#include "studio/pose_file.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "app/joint_angle_file.hpp"
#include "app/scene_state.hpp"
#include "files/beside_file.hpp"
#include "files/file_kind.hpp"
#include "studio/run_files.hpp"

namespace tolvane::studio {

namespace {

// Turns the pose of both arms into text and back, carries it between the scene and a file, and
// fills one arm's angles from a separate angle file. Saving checks the path against the run's
// files, then formats the current pose and writes it whole; loading reads a file of limited size,
// parses it and only then touches the scene. The parser fills a copy and hands it over after the
// last check, which is what makes a refused file change nothing. The writer and the parser spell
// the record names separately, so a renamed record must change in both.
constexpr const char* kHeader = "tolvane-studio pose 1";
// In the order of the indices of JointAngles, so a count of angles taken can be turned into names.
constexpr const char* kJointNames[7] = {"S1", "S2", "S3", "E1", "E2", "W1", "W2"};
// Largest pose file read, bytes; a real one is a few hundred.
constexpr std::size_t kLargestFile = 64 * 1024;

// Each number brings its own leading space, so callers append the record name without one. The
// longest "%.9g" of a float, such as -1.23456789e-38, fits the buffer with room to spare.
void appendNumbers(std::string& out, const float* values, int n) {
    char number[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(number, sizeof number, " %.9g", double(values[i]));
        out += number;
    }
    out += '\n';
}

// Reads exactly n finite numbers from `in`, then the end of the line.
bool readNumbers(std::istringstream& in, float* values, int n) {
    for (int i = 0; i < n; ++i) {
        std::string word;
        if (!(in >> word)) {
            return false;
        }
        // A value beyond the float range reads as infinite and is refused; one below the
        // smallest normal float reads as the nearest float (strtof reports ERANGE for it too),
        // which is what "%.9g" wrote.
        char* end = nullptr;
        const float v = std::strtof(word.c_str(), &end);
        // Refuses a word with no number in it, one with something left over such as "1.5x", and an
        // infinity or NaN, which strtof itself accepts.
        if (end == word.c_str() || *end != '\0' || !std::isfinite(v)) {
            return false;
        }
        values[i] = v;
    }
    // One word more than n makes the line fail; trailing blanks do not, since >> skips them.
    std::string rest;
    return !(in >> rest);
}

} // namespace

Pose currentPose(const SceneState& scene) {
    Pose p;
    p.arm1Angles = scene.arm1Angles;
    p.arm2Angles = scene.arm2Angles;
    p.arm1Target = scene.arm1Target;
    p.arm2Target = scene.arm2Target;
    for (int i = 0; i < 3; ++i) {
        p.hand[i] = scene.handOrientation[i];
    }
    return p;
}

void applyPose(SceneState& scene, const Pose& pose) {
    scene.arm1Angles = pose.arm1Angles;
    scene.arm2Angles = pose.arm2Angles;
    scene.arm1Target = pose.arm1Target;
    scene.arm2Target = pose.arm2Target;
    for (int i = 0; i < 3; ++i) {
        scene.handOrientation[i] = pose.hand[i];
    }
}

std::string formatPose(const Pose& pose) {
    std::string out = std::string(kHeader) + "\n";
    const JointAngles* angles[2] = {&pose.arm1Angles, &pose.arm2Angles};
    const Vec3f* targets[2] = {&pose.arm1Target, &pose.arm2Target};
    for (int arm = 0; arm < 2; ++arm) {
        float a[7];
        for (int j = 0; j < 7; ++j) {
            a[j] = (*angles[arm])[j];
        }
        out += "arm" + std::to_string(arm + 1) + " angles";
        appendNumbers(out, a, 7);
        const float t[3] = {targets[arm]->x, targets[arm]->y, targets[arm]->z};
        out += "arm" + std::to_string(arm + 1) + " target";
        appendNumbers(out, t, 3);
    }
    out += "hand";
    appendNumbers(out, pose.hand, 3);
    return out;
}

bool parsePose(const std::string& text, Pose& pose, std::string& error) {
    // A byte-order mark at the start and CR LF line ends, as some editors write them, are taken.
    const char* const kByteOrderMark = "\xEF\xBB\xBF";
    // Comparing a text shorter than three characters is no error: it is merely unequal and goes on
    // to fail at the header.
    std::istringstream lines(text.compare(0, 3, kByteOrderMark) == 0 ? text.substr(3) : text);
    std::string line;
    const auto nextLine = [&lines, &line] {
        if (!std::getline(lines, line)) {
            return false;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return true;
    };
    if (!nextLine() || line != kHeader) {
        error = std::string("the first line is not \"") + kHeader + "\"";
        return false;
    }
    // All records go into this copy, so a fault on a late line cannot leave the caller with half a
    // pose.
    Pose read = pose;
    // `keys`, `counts`, `seen` and the branches on `record` below share these indices: 0 and 2 are
    // angles, 1 and 3 targets, 4 the hand. Reordering one means changing the others.
    const char* const keys[5] = {"arm1 angles", "arm1 target", "arm2 angles", "arm2 target",
                                 "hand"};
    const int counts[5] = {7, 3, 7, 3, 3};
    bool seen[5] = {};
    for (int number = 2; nextLine(); ++number) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream in(line);
        std::string key;
        in >> key;
        // The arm records have names of two words, "hand" of one. Reading a second word for "hand"
        // would swallow its first number.
        if (key != "hand") {
            std::string second;
            in >> second;
            key += " " + second;
        }
        int record = -1;
        for (int r = 0; r < 5; ++r) {
            record = key == keys[r] ? r : record;
        }
        // The test for an unknown name comes first, since `seen` must not be indexed with -1.
        if (record < 0 || seen[record]) {
            error = "line " + std::to_string(number) +
                    (record < 0 ? " is not a pose record" : " repeats a record");
            return false;
        }
        float v[7] = {};
        if (!readNumbers(in, v, counts[record])) {
            error = "line " + std::to_string(number) + " needs " + std::to_string(counts[record]) +
                    " finite numbers";
            return false;
        }
        seen[record] = true;
        if (record == 0 || record == 2) {
            JointAngles& angles = record == 0 ? read.arm1Angles : read.arm2Angles;
            for (int j = 0; j < 7; ++j) {
                angles[j] = v[j];
            }
        } else if (record == 1 || record == 3) {
            (record == 1 ? read.arm1Target : read.arm2Target) = Vec3f{v[0], v[1], v[2]};
        } else {
            for (int i = 0; i < 3; ++i) {
                read.hand[i] = v[i];
            }
        }
    }
    // Reports the first missing record in the order of `keys`, whatever order the file used.
    for (int r = 0; r < 5; ++r) {
        if (!seen[r]) {
            error = std::string("the record \"") + keys[r] + "\" is missing";
            return false;
        }
    }
    pose = read;
    return true;
}

bool savePoseFile(const SceneState& scene, const RunFiles& runFiles, const std::string& path) {
    // Checked before anything is written; the text returned is empty when the path may be used and
    // otherwise the reason it may not.
    const std::string clash = runFiles.clash(path, FileRole::Pose);
    if (!clash.empty()) {
        std::printf("Pose not saved: %s\n", clash.c_str());
        return false;
    }
    std::string reason;
    if (!files::writeWholeFile(path, formatPose(currentPose(scene)), reason)) {
        std::printf("Pose not saved: %s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    std::printf("Pose saved to %s\n", path.c_str());
    return true;
}

bool loadPoseFile(SceneState& scene, const std::string& path) {
    std::string text, error;
    if (!files::readRegularFile(path, kLargestFile, text, error)) {
        // rfind from position 0 tests only for a prefix. This ties the code to the reader's
        // wording: if that changed, its own message would be printed instead.
        if (error.rfind("larger than", 0) == 0) {
            error = "larger than a pose file can be";
        }
        std::printf("Pose not loaded: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    Pose pose = currentPose(scene);
    if (!parsePose(text, pose, error)) {
        std::printf("Pose not loaded: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    applyPose(scene, pose);
    std::printf("Pose loaded from %s\n", path.c_str());
    return true;
}

void loadAngleFileInto(SceneState& scene, int arm) {
    // Any number but 2 means arm 1. This is a reference, so the angles read go straight into the
    // scene, with no copy to fall back on.
    JointAngles& angles = arm == 2 ? scene.arm2Angles : scene.arm1Angles;
    const AngleFileRead read = readAngleFileInto(angles);
    if (!read.read) {
        std::printf("No [ri10vod.txt] file\n");
        return;
    }
    if (read.taken == 0) {
        std::printf("ri10vod.txt: no angle read; arm %d kept all seven\n", arm);
        return;
    }
    // The angles taken are the first ones in joint order: 3 taken prints "S1..S3", then "kept
    // E1..W2". A single name is printed without a range, at 1 taken and at 6, where only W2 is
    // kept.
    std::string line =
        "ri10vod.txt: arm " + std::to_string(arm) + " took " +
        (read.taken == 1 ? std::string(kJointNames[0])
                         : std::string(kJointNames[0]) + ".." + kJointNames[read.taken - 1]);
    if (read.taken < 7) {
        line += "; kept " + (read.taken == 6
                                 ? std::string(kJointNames[6])
                                 : std::string(kJointNames[read.taken]) + ".." + kJointNames[6]);
        line += " (the file has " + std::to_string(read.taken) + " readable angle" +
                (read.taken == 1 ? "" : "s") + ")";
    }
    std::printf("%s\n", line.c_str());
}

} // namespace tolvane::studio
