// SPDX-License-Identifier: Apache-2.0
// The studio's pose file: what is written reads back to the same bits, CR LF ends and a
// byte-order mark are taken, every malformed file is refused whole with the pose left as it was,
// and a file that is not a plain one is refused without being waited on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <limits>
#include <string>

#include "app/scene_state.hpp"
#include "studio/pose_file.hpp"
#include "tests/support/work_dir.hpp"

using tolvane::JointAngles;
using tolvane::Vec3f;
using tolvane::studio::formatPose;
using tolvane::studio::parsePose;
using tolvane::studio::Pose;

namespace {

// Compares bytes rather than values, since == would take -0.0f for 0.0f. Going member by member
// keeps padding between the members out of the result.
bool sameBits(const Pose& a, const Pose& b) {
    return std::memcmp(&a.arm1Angles, &b.arm1Angles, sizeof a.arm1Angles) == 0 &&
           std::memcmp(&a.arm2Angles, &b.arm2Angles, sizeof a.arm2Angles) == 0 &&
           std::memcmp(&a.arm1Target, &b.arm1Target, sizeof a.arm1Target) == 0 &&
           std::memcmp(&a.arm2Target, &b.arm2Target, sizeof a.arm2Target) == 0 &&
           std::memcmp(a.hand, b.hand, sizeof a.hand) == 0;
}

// Values that a careless text form would lose: a float needs up to nine significant digits to come
// back exactly, and the list also holds the smallest denormal, a negative zero and the largest
// finite float.
Pose awkwardPose() {
    Pose p;
    const float values[7] = {0.1f,
                             -179.99998f,
                             1e-7f,
                             std::numeric_limits<float>::denorm_min(),
                             -0.0f,
                             123456.789f,
                             std::numeric_limits<float>::max()};
    // The second arm takes the same list backwards and negated, so swapped arms or a shifted index
    // show up. For j = 2 it gets -values[4], which turns -0.0f into +0.0f; for j = 0 it gets the
    // lowest finite float.
    for (int j = 0; j < 7; ++j) {
        p.arm1Angles[j] = values[j];
        p.arm2Angles[j] = -values[6 - j];
    }
    // 42.000004f is the next float above 42; printed with six significant digits it would read
    // back as plain 42.
    p.arm1Target = Vec3f{42.000004f, -1e-30f, 50};
    p.arm2Target = Vec3f{1.0f / 3, 2.0f / 3, -7.25f};
    p.hand[0] = 12.5f, p.hand[1] = -0.333333343f, p.hand[2] = 359.99997f;
    return p;
}

const std::string kGood = "tolvane-studio pose 1\n"
                          "arm1 angles 1 2 3 4 5 6 7\n"
                          "arm1 target 42 0 50\n"
                          "arm2 angles 0 0 0 0 0 0 0\n"
                          "arm2 target 10 20 30\n"
                          "hand 1 2 3\n";

TEST(PoseFile, WhatIsWrittenReadsBackToTheSameBits) {
    const Pose written = awkwardPose();
    Pose read;
    std::string error;
    ASSERT_TRUE(parsePose(formatPose(written), read, error)) << error;
    EXPECT_TRUE(sameBits(read, written)) << formatPose(read);
}

TEST(PoseFile, RecordsInAnyOrderWithCommentsAndBlankLines) {
    const std::string text = "tolvane-studio pose 1\n# saved by hand\n\nhand 1 2 3\n"
                             "arm2 target 10 20 30\narm2 angles 0 0 0 0 0 0 0\n"
                             "arm1 target 42 0 50\narm1 angles 1 2 3 4 5 6 7\n";
    Pose ordered, shuffled;
    std::string error;
    ASSERT_TRUE(parsePose(kGood, ordered, error)) << error;
    ASSERT_TRUE(parsePose(text, shuffled, error)) << error;
    EXPECT_TRUE(sameBits(ordered, shuffled));
    // Two parses that went wrong in the same way would still match each other, so the last angle
    // and a middle coordinate are also checked against the text.
    EXPECT_EQ(ordered.arm1Angles[6], 7.0f);
    EXPECT_EQ(ordered.arm2Target.y, 20.0f);
}

TEST(PoseFile, CrLfLineEndsAndAByteOrderMarkAreTaken) {
    std::string crlf;
    for (const std::string& line :
         {std::string("tolvane-studio pose 1"), std::string("# note"),
          std::string("arm1 angles 1 2 3 4 5 6 7"), std::string("arm1 target 42 0 50"),
          std::string("arm2 angles 0 0 0 0 0 0 0"), std::string("arm2 target 10 20 30"),
          std::string("hand 1 2 3")}) {
        // Every line gets the CR, the header and the comment line included.
        crlf += line + "\r\n";
    }
    Pose plain, windows, marked;
    std::string error;
    ASSERT_TRUE(parsePose(kGood, plain, error)) << error;
    ASSERT_TRUE(parsePose(crlf, windows, error)) << error;
    ASSERT_TRUE(parsePose("\xEF\xBB\xBF" + kGood, marked, error)) << error;
    EXPECT_TRUE(sameBits(plain, windows));
    EXPECT_TRUE(sameBits(plain, marked));
    // A mark anywhere else, or a lone CR inside a line, is still refused.
    EXPECT_FALSE(parsePose(kGood + "\xEF\xBB\xBFhand 1 2 3\n", marked, error));
    EXPECT_FALSE(parsePose("tolvane-studio pose 1\r\r\n", marked, error));
}

// Loading a file that is not a plain one says what it is and never waits on it (a FIFO that no
// process writes would otherwise hold the studio for good).
TEST(PoseFile, LoadRefusesWhatIsNotAPlainFileWithoutWaiting) {
    // The messages repeat the path as it was given, so short relative names keep the expected
    // texts independent of where the folder lies.
    tolvane::test::ScopedWorkDir dir("tolvane-pose");
    ASSERT_TRUE(dir.ok());
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    ASSERT_EQ(mkdir("folder", 0755), 0);
    // One long comment line without a line end; the expected refusal is for its size, not for a
    // bad first line.
    ASSERT_TRUE(dir.writeFile("big.txt", std::string(70000, '#')));
    const struct {
        const char* path;
        const char* said;
    } cases[] = {
        {"fifo", "Pose not loaded: fifo: not a regular file (a FIFO)\n"},
        {"folder", "Pose not loaded: folder: not a regular file (a directory)\n"},
        {"/dev/zero", "Pose not loaded: /dev/zero: not a regular file (a character device)\n"},
        {"big.txt", "Pose not loaded: big.txt: larger than a pose file can be\n"},
        {"none.txt", "Pose not loaded: none.txt: No such file or directory\n"},
    };
    tolvane::SceneState scene;
    for (const auto& c : cases) {
        // GoogleTest allows one stdout capture at a time, so each must be ended by
        // GetCapturedStdout before the next case starts. The check in between is an EXPECT, which
        // carries on to that call even when it fails.
        testing::internal::CaptureStdout();
        EXPECT_FALSE(tolvane::studio::loadPoseFile(scene, c.path));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said);
    }
}

TEST(PoseFile, AMalformedFileIsRefusedWholeAndSaysWhere) {
    // The reason is only a part of the message. Several texts have one bad record and lack the
    // others, so the bad line has to be reported ahead of the missing records. 1e39 is a valid
    // number but lies above the largest float, about 3.4e38.
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"no header", kGood.substr(kGood.find('\n') + 1), "first line"},
        {"another version", "tolvane-studio pose 2\n" + kGood.substr(kGood.find('\n') + 1),
         "first line"},
        {"empty", "", "first line"},
        {"a record missing", kGood.substr(0, kGood.rfind("hand")), "\"hand\" is missing"},
        {"a record twice", kGood + "arm1 target 1 1 1\n", "line 7 repeats"},
        {"too few numbers", "tolvane-studio pose 1\narm1 angles 1 2 3 4 5 6\n", "line 2 needs 7"},
        {"too many numbers", "tolvane-studio pose 1\nhand 1 2 3 4\n", "line 2 needs 3"},
        {"not a number", "tolvane-studio pose 1\nhand 1 two 3\n", "line 2 needs 3"},
        {"not finite", "tolvane-studio pose 1\nhand 1 nan 3\n", "line 2 needs 3"},
        {"beyond a float", "tolvane-studio pose 1\nhand 1 1e39 3\n", "line 2 needs 3"},
        {"an unknown record", "tolvane-studio pose 1\narm3 angles 1 2 3 4 5 6 7\n",
         "line 2 is not"},
    };
    for (const auto& c : cases) {
        // Starts from distinctive values, so a record stored before the error was found would show
        // as a changed pose.
        Pose pose = awkwardPose();
        std::string error;
        EXPECT_FALSE(parsePose(c.text, pose, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(sameBits(pose, awkwardPose())) << c.name << ": the pose changed";
    }
}

} // namespace
