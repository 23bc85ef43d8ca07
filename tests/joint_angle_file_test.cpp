// SPDX-License-Identifier: Apache-2.0
// Reading arm 1's pose from "ri10vod.txt": a table of file fixtures, each read in a fresh
// working directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>

#include "app/joint_angle_file.hpp"
#include "app/scene_state.hpp"
#include "tests/support/work_dir.hpp"

using namespace tolvane;

namespace {

// Runs a table of file contents through readJointAngleFile and checks both the pose it leaves and
// the text it prints. Each case gets its own working directory and a reset scene, puts the fixture
// under the name the reader looks for, gives both arms known angles, then reads and compares.
// Together the rows pin down one rule: leading numbers go to arm 1's joints in order until seven
// are set or an item is not a finite number that fits a float, and joints not reached keep their
// angle.
constexpr const char* kNoFile = "No [ri10vod.txt] file\n";

// How the fixture puts "ri10vod.txt" into the working directory.
enum class Fixture { Missing, File, Directory };

struct FileCase {
    const char* name;
    Fixture fixture;
    // Written out for Fixture::File only; the other two kinds never look at it.
    const char* content;
    float want[7]; // arm1Angles after the read; the start pose is 1..7
    // Compared with everything the read prints to standard output, so a stray message fails a case
    // just as a missing one does.
    const char* output;
};

// Names the case in test output.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

// Start pose 1, 2, ..., 7, so that joints the file does not set are seen to keep their angle.
const float kStart[7] = {1, 2, 3, 4, 5, 6, 7};

// A want array repeats the start pose from the joint where the read stops. In "0x1p4 7.5deg 9" the
// first item is 1 x 2^4 = 16, the second gives 7.5, and "deg" then stops the read, so joint 3
// keeps 3 and the 9 is not reached. In "8-9 10" the minus sign ends one number and begins the
// next, giving 8, -9, 10.
const FileCase kCases[] = {
    {"missing", Fixture::Missing, "", {1, 2, 3, 4, 5, 6, 7}, kNoFile},
    {"directory of that name", Fixture::Directory, "", {1, 2, 3, 4, 5, 6, 7}, kNoFile},
    {"empty", Fixture::File, "", {1, 2, 3, 4, 5, 6, 7}, ""},
    {"only white space", Fixture::File, " \n\t\n", {1, 2, 3, 4, 5, 6, 7}, ""},
    {"two numbers", Fixture::File, "10 20\n", {10, 20, 3, 4, 5, 6, 7}, ""},
    {"a word in the middle", Fixture::File, "10 abc 30\n", {10, 2, 3, 4, 5, 6, 7}, ""},
    {"a word first", Fixture::File, "S1 10 20\n", {1, 2, 3, 4, 5, 6, 7}, ""},
    {"one line", Fixture::File, "0 30 0 60 0 45 0\n", {0, 30, 0, 60, 0, 45, 0}, ""},
    {"seven lines",
     Fixture::File,
     "11\n12\n13\n14\n15\n16\n17\n",
     {11, 12, 13, 14, 15, 16, 17},
     ""},
    {"tabs, CRLF and blank lines",
     Fixture::File,
     "11\t12\r\n13   14\n\n15\r\n16 17",
     {11, 12, 13, 14, 15, 16, 17},
     ""},
    {"an eighth number ignored",
     Fixture::File,
     "11 12 13 14 15 16 17 18 19\n",
     {11, 12, 13, 14, 15, 16, 17},
     ""},
    {"exponents and signs",
     Fixture::File,
     "-1.5e1 +2.25 3E-1 .5 -0 1e2 -.25e+0\n",
     {-15, 2.25f, 0.3f, 0.5f, 0, 100, -0.25f},
     ""},
    {"hexadecimal and a number glued to a word",
     Fixture::File,
     "0x1p4 7.5deg 9",
     {16, 7.5f, 3, 4, 5, 6, 7},
     ""},
    // An item that begins a number but does not finish one stops the read; the characters read
    // so far are not taken as the number they begin with.
    {"an exponent without digits", Fixture::File, "10 1.5e 30\n", {10, 2, 3, 4, 5, 6, 7}, ""},
    {"an exponent sign without digits",
     Fixture::File,
     "10 20 1e+ 5\n",
     {10, 20, 3, 4, 5, 6, 7},
     ""},
    {"hexadecimal without digits", Fixture::File, "10 0x 5\n", {10, 2, 3, 4, 5, 6, 7}, ""},
    {"a binary exponent without digits", Fixture::File, "0x2p 5\n", {1, 2, 3, 4, 5, 6, 7}, ""},
    {"an exponent followed by a sign",
     Fixture::File,
     "-1.5e1 +2.25 9E=1 .0\n",
     {-15, 2.25f, 3, 4, 5, 6, 7},
     ""},
    {"a number followed by a signed number",
     Fixture::File,
     "8-9 10\n",
     {8, -9, 10, 4, 5, 6, 7},
     ""},
    {"unfinished infinity and nan", Fixture::File, "5 infinit 6\n", {5, 2, 3, 4, 5, 6, 7}, ""},
    {"nan with characters", Fixture::File, "5 nan(x1_) 6\n", {5, 2, 3, 4, 5, 6, 7}, ""},
    {"nan stops the read", Fixture::File, "10 nan 30\n", {10, 2, 3, 4, 5, 6, 7}, ""},
    {"inf stops the read", Fixture::File, "10 20 inf 40\n", {10, 20, 3, 4, 5, 6, 7}, ""},
    {"negative infinity first", Fixture::File, "-infinity 1 2\n", {1, 2, 3, 4, 5, 6, 7}, ""},
    {"too large for a float", Fixture::File, "10 20 30 1e39 50\n", {10, 20, 30, 4, 5, 6, 7}, ""},
    {"far too large", Fixture::File, "-1e400\n", {1, 2, 3, 4, 5, 6, 7}, ""},
    {"largest float accepted",
     Fixture::File,
     "3.4e38 -3.4e38\n",
     {3.4e38f, -3.4e38f, 3, 4, 5, 6, 7},
     ""},
};

class JointAngleFileTest : public ::testing::TestWithParam<FileCase> {
  protected:
    // The scene is global and outlives a case, hence the reset. A fatal failure here makes
    // GoogleTest skip the test body, so no fixture is created without its directory.
    void SetUp() override {
        resetSceneState();
        ASSERT_TRUE(workDir_.ok());
    }

    // GoogleTest builds a new fixture object for each case, so a file left by one row cannot be
    // found by the next.
    test::ScopedWorkDir workDir_{"tolvane-anglefile"};
};

TEST_P(JointAngleFileTest, StoresTheLeadingNumbersAndKeepsTheRest) {
    const FileCase& c = GetParam();
    if (c.fixture == Fixture::File) {
        ASSERT_TRUE(workDir_.writeFile("ri10vod.txt", c.content));
    } else if (c.fixture == Fixture::Directory) {
        // The relative name works only while the current directory is the one workDir_ made.
        ASSERT_EQ(mkdir("ri10vod.txt", 0755), 0);
    }
    for (int j = 0; j < 7; ++j) {
        scene.arm1Angles[j] = kStart[j];
        // Arm 2 holds the negated pose, -1 to -7, so an angle stored in the wrong arm shows up
        // below.
        scene.arm2Angles[j] = -kStart[j];
    }

    testing::internal::CaptureStdout();
    readJointAngleFile();
    // The capture redirects the file descriptor, so text still in stdio's buffer has to be pushed
    // out first.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);

    for (int j = 0; j < 7; ++j) {
        EXPECT_FLOAT_EQ(scene.arm1Angles[j], c.want[j]) << "joint " << j;
        EXPECT_EQ(scene.arm2Angles[j], -kStart[j]) << "arm 2 joint " << j;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JointAngleFileTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FileCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs unique names: "a word first" becomes a_word_first, and two
                             // rows differing only in punctuation would clash.
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 const char ch = *p;
                                 const bool alnum = (ch >= 'a' && ch <= 'z') ||
                                                    (ch >= 'A' && ch <= 'Z') ||
                                                    (ch >= '0' && ch <= '9');
                                 name += alnum ? ch : '_';
                             }
                             return name;
                         });

} // namespace
