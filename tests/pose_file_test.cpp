// SPDX-License-Identifier: Apache-2.0
// The studio's pose file: what is written reads back to the same bits, and every malformed file
// is refused whole with the pose left as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "studio/pose_file.hpp"

using tolvane::JointAngles;
using tolvane::Vec3f;
using tolvane::studio::formatPose;
using tolvane::studio::parsePose;
using tolvane::studio::Pose;

namespace {

// Compares the stored bytes, not the values: == would call -0.0 and 0.0 equal and so miss a sign
// lost on the way through the text.
bool sameBits(const Pose& a, const Pose& b) {
    return std::memcmp(&a.arm1Angles, &b.arm1Angles, sizeof a.arm1Angles) == 0 &&
           std::memcmp(&a.arm2Angles, &b.arm2Angles, sizeof a.arm2Angles) == 0 &&
           std::memcmp(&a.arm1Target, &b.arm1Target, sizeof a.arm1Target) == 0 &&
           std::memcmp(&a.arm2Target, &b.arm2Target, sizeof a.arm2Target) == 0 &&
           std::memcmp(a.hand, b.hand, sizeof a.hand) == 0;
}

// Values that careless formatting damages: fractions with no exact binary form, the smallest
// subnormal, negative zero and the largest float. Six significant digits, for instance, would turn
// 42.000004 into 42 and 359.99997 into 360.
Pose awkwardPose() {
    Pose p;
    const float values[7] = {0.1f,
                             -179.99998f,
                             1e-7f,
                             std::numeric_limits<float>::denorm_min(),
                             -0.0f,
                             123456.789f,
                             std::numeric_limits<float>::max()};
    for (int j = 0; j < 7; ++j) {
        p.arm1Angles[j] = values[j];
        // Reversed and negated, so the two arms differ and each extreme occurs with both signs:
        // arm2Angles[0] is minus the largest float, and arm2Angles[2] is +0.0 from values[4].
        p.arm2Angles[j] = -values[6 - j];
    }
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
    // Matching poses alone would not reveal a mistake made in both parses, so one angle and one
    // coordinate are checked against the numbers in the text.
    EXPECT_EQ(ordered.arm1Angles[6], 7.0f);
    EXPECT_EQ(ordered.arm2Target.y, 20.0f);
}

TEST(PoseFile, AMalformedFileIsRefusedWholeAndSaysWhere) {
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
        Pose pose = awkwardPose();
        std::string error;
        EXPECT_FALSE(parsePose(c.text, pose, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        // In the repeated-record case six good lines precede the fault, so a parser storing values
        // as it reads would be caught here.
        EXPECT_TRUE(sameBits(pose, awkwardPose())) << c.name << ": the pose changed";
    }
}

} // namespace
