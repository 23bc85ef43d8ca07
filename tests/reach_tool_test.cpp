// SPDX-License-Identifier: Apache-2.0
// tolvane-reach, run as a process: the CSV it writes holds every cell of the slice as computed
// here, the PNG decodes to the grid times the scale with each cell in its legend colour, and
// wrong arguments and unwritable files are refused with their messages, the file there before
// left as it was.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "kinematics/reach_slice.hpp"
#include "tests/support/full_tmpfs.hpp"
#include "tests/support/text_file.hpp"
#include "tests/support/work_dir.hpp"
#include "tools/reach_output.hpp"

namespace tolvane {
namespace {

// Each test makes a scratch working directory, runs the tool there through the shell with runTool,
// and judges the exit status, both output streams and the files left behind. The directory must
// exist before the first run and outlive the last check, because all file names are relative to
// it. Every run overwrites the same two stream files, so runTool copies their text into a ToolRun
// before it returns. Expected cells come from a ReachSlice configured in this process with the
// values given on the command line.
struct ToolRun {
    int status = -1;
    std::string out, err;
};

// Runs the tool with `args` in the working directory, after the shell's `before`; its output
// streams go to files there.
ToolRun runTool(const std::string& args, const std::string& before = "") {
    const std::string command =
        before + std::string(TOLVANE_REACH_TOOL) + " " + args + " >tool.out 2>tool.err";
    ToolRun r;
    const int status = std::system(command.c_str());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = test::fileText("tool.out");
    r.err = test::fileText("tool.err");
    return r;
}

TEST(ReachToolTest, WritesTheSliceAsCsvAndAsAPngInTheLegendColours) {
    test::ScopedWorkDir dir("tolvane-reach");
    ASSERT_TRUE(dir.ok());
    const ToolRun run = runTool("--arm 2 --plane vertical --through 30,40,0 --size 220 --grid 12 "
                                "--scale 3 --csv slice.csv --png slice.png");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    // The same slice computed here.
    ReachSlice slice;
    ASSERT_TRUE(slice.configure(verticalSlice(kArm2Model, 2, Vec3f{30, 40, 0}, 220, 12)));
    slice.compute(slice.cellCount());
    int reached = 0;
    for (int row = 0; row < 12; ++row) {
        for (int col = 0; col < 12; ++col) {
            reached += slice.cell(col, row).reached ? 1 : 0;
        }
    }
    ASSERT_GT(reached, 0);
    ASSERT_LT(reached, 144);
    EXPECT_EQ(run.out, "tolvane-reach: 12 x 12 cells, " + std::to_string(reached) + " reached\n");

    const std::vector<std::string> csv = test::textLines(test::fileText("slice.csv"));
    ASSERT_EQ(csv.size(), 145u);
    EXPECT_EQ(csv[0], "col,row,x,y,z,reached,passes,error");
    const std::vector<std::string> expected = test::textLines(reach::sliceCsv(slice));
    EXPECT_EQ(csv, expected);
    // A line read back gives its cell: (col 11, row 0) lies far out, low, toward (30, 40).
    int col = 0, row = 0, isReached = 0, passes = 0;
    float x = 0, y = 0, z = 0, error = 0;
    ASSERT_EQ(std::sscanf(csv[12].c_str(), "%d,%d,%f,%f,%f,%d,%d,%f", &col, &row, &x, &y, &z,
                          &isReached, &passes, &error),
              8);
    EXPECT_EQ(col, 11);
    EXPECT_EQ(row, 0);
    EXPECT_NEAR(x, 0.6 * 100.833, 1e-3);
    EXPECT_NEAR(y, 0.8 * 100.833, 1e-3);
    EXPECT_NEAR(z, 31.5 - 100.833, 1e-3);
    EXPECT_EQ(isReached, 0);
    EXPECT_EQ(passes, 201);
    EXPECT_NEAR(error, slice.cell(11, 0).error, 1e-3);

    int width = 0, height = 0, channels = 0;
    unsigned char* png = stbi_load("slice.png", &width, &height, &channels, 3);
    ASSERT_NE(png, nullptr) << stbi_failure_reason();
    EXPECT_EQ(width, 36);
    EXPECT_EQ(height, 36);
    EXPECT_EQ(channels, 3);
    int mismatches = 0;
    for (int r = 0; r < 12; ++r) {
        for (int c = 0; c < 12; ++c) {
            const SliceColour want = sliceCellColour(slice.cell(c, r));
            // The cell's middle pixel; the last row is at the top.
            const unsigned char* p = png + ((11 - r) * 3 + 1) * 36 * 3 + (c * 3 + 1) * 3;
            mismatches += (p[0] != want.r || p[1] != want.g || p[2] != want.b) ? 1 : 0;
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The bottom right corner, far out of reach, is a dark red; a cell beside the shoulder is
    // reached, a green.
    const unsigned char* corner = png + (35 * 36 + 35) * 3;
    EXPECT_GT(corner[0], 100);
    EXPECT_LT(corner[1], 60);
    EXPECT_EQ(corner[2], 0);
    const SliceColour nearShoulder = sliceCellColour(slice.cell(7, 6));
    EXPECT_TRUE(slice.cell(7, 6).reached);
    EXPECT_EQ(nearShoulder.r, 0);
    EXPECT_GT(nearShoulder.g, 70);
    stbi_image_free(png);
}

TEST(ReachToolTest, TheDefaultPictureIsAbout256PixelsASide) {
    test::ScopedWorkDir dir("tolvane-reach");
    ASSERT_TRUE(dir.ok());
    // The default scale is the whole number of times the grid fits into 256: 64 gives 4 and 16
    // gives 16, but 100 gives 2 and so a picture of 200.
    for (const auto& c : {std::pair<int, int>{64, 256}, {16, 256}, {100, 200}}) {
        const ToolRun run = runTool("--grid " + std::to_string(c.first) + " --png s.png");
        ASSERT_EQ(run.status, 0) << run.err;
        int width = 0, height = 0, channels = 0;
        // stbi_info reads the size from the header without decoding the pixels, and returns 1 on
        // success.
        ASSERT_EQ(stbi_info("s.png", &width, &height, &channels), 1);
        EXPECT_EQ(width, c.second);
        EXPECT_EQ(height, c.second);
    }
}

TEST(ReachToolTest, RefusesWrongArgumentsAndFilesItCannotWrite) {
    test::ScopedWorkDir dir("tolvane-reach");
    ASSERT_TRUE(dir.ok());
    struct Case {
        const char* args;
        int status;
        const char* message; // on the error output
    };
    const Case cases[] = {
        {"", 2, "tolvane-reach: nothing to write: give --csv FILE or --png FILE\n"},
        {"--grid 0 --csv a.csv", 2, "tolvane-reach: the grid must be 1 to 1024 cells a side\n"},
        {"--grid 2x --csv a.csv", 2, "tolvane-reach: --grid 2x: not a valid N; see --help\n"},
        {"--size -5 --csv a.csv", 2,
         "tolvane-reach: the size must be above 0 and at most 100000 cm\n"},
        {"--arm 3 --csv a.csv", 2, "tolvane-reach: the arm must be 1 or 2\n"},
        {"--plane diagonal --csv a.csv", 2,
         "tolvane-reach: --plane diagonal: not a valid horizontal|vertical; see --help\n"},
        {"--through 1,2 --csv a.csv", 2,
         "tolvane-reach: --through 1,2: not a valid X,Y,Z; see --help\n"},
        {"--through 1,nan,3 --csv a.csv", 2,
         "tolvane-reach: --through 1,nan,3: not a valid X,Y,Z; see --help\n"},
        {"--scale 0 --png a.png", 2, "tolvane-reach: --scale 0: not a valid N; see --help\n"},
        {"--grid 1024 --scale 9 --png a.png", 2,
         "tolvane-reach: the picture would be more than 8192 pixels a side\n"},
        {"--csv", 2, "tolvane-reach: --csv needs a value (FILE); see --help\n"},
        {"--csv no-such-dir/a.csv", 1,
         "tolvane-reach: cannot write no-such-dir/a.csv: No such file or directory\n"},
        {"--grid 2 --png no-such-dir/a.png", 1,
         "tolvane-reach: cannot write no-such-dir/a.png: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ToolRun run = runTool(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(run.out, "");
    }
    const ToolRun unknown = runTool("--bogus");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(test::textLines(unknown.err).at(0), "tolvane-reach: unknown option --bogus");
    const ToolRun help = runTool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(test::textLines(help.out).at(0),
              "usage: tolvane-reach [option...] --csv FILE and/or --png FILE");
    EXPECT_EQ(help.err, "");
}

// Hostile targets for --png and --csv: every one refused or failing with its reason and status
// 1, the file there before left byte for byte, nothing left beside it, and never the normal
// message.
TEST(ReachToolTest, AFileThatCannotBeWrittenWholeIsLeftAsItWasWithTheReason) {
    test::ScopedWorkDir dir("tolvane-reach");
    ASSERT_TRUE(dir.ok());
    const std::string old = "an earlier slice\n";
    ASSERT_TRUE(dir.writeFile("old.png", old));
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    ASSERT_EQ(mkdir("folder", 0755), 0);
    ASSERT_EQ(symlink("/dev/full", "full-link"), 0);
    ASSERT_EQ(symlink("fifo", "fifo-link"), 0);
    test::FullTmpfs disk(dir.path() + "/disk", {{"old.png", old}});
    struct Case {
        std::string args;
        std::string reason;
        std::string kept; // a file that must hold `old` still; empty: none
    } cases[] = {
        {"--png fifo", "fifo: not a regular file (a FIFO)", ""},
        {"--csv fifo-link", "fifo-link: not a regular file (a FIFO)", ""},
        {"--png /dev/full", "/dev/full: not a regular file (a character device)", ""},
        {"--png full-link", "full-link: not a regular file (a character device)", ""},
        {"--png folder", "folder: not a regular file (a directory)", ""},
        {"--png disk/old.png", "disk/old.png: No space left on device", "disk/old.png"},
        {"--csv disk/old.png", "disk/old.png: No space left on device", "disk/old.png"},
        // dash's ulimit counts 512-byte blocks: 1 KiB, less than the picture, more than the line.
        {"--png old.png", "old.png: File too large", "old.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        if (c.args.find("disk/") != std::string::npos && !disk.mounted()) {
            test::FullTmpfs::sayUntried();
            continue;
        }
        const bool limited = c.reason.find("too large") != std::string::npos;
        const ToolRun run =
            runTool("--grid 64 --scale 4 " + c.args, limited ? "ulimit -f 2; " : "");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "tolvane-reach: cannot write " + c.reason + "\n");
        EXPECT_EQ(run.out, "");
        if (!c.kept.empty()) {
            EXPECT_EQ(test::fileText(c.kept), old);
        }
    }
    struct stat st {};
    ASSERT_EQ(stat("fifo", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // Nothing new beside the files above and the tool's two logs.
    int names = 0;
    DIR* folder = opendir(".");
    ASSERT_NE(folder, nullptr);
    while (const dirent* e = readdir(folder)) {
        names += e->d_name[0] != '.' ? 1 : 0;
    }
    closedir(folder);
    EXPECT_EQ(names, 8);
}

} // namespace
} // namespace tolvane
