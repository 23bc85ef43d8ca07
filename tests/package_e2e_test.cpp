// SPDX-License-Identifier: Apache-2.0
// The Debian package built from this build folder: what it holds, what it depends on, and the
// viewer unpacked from it opening its window on the X display and quitting with Escape.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/viewer_process.hpp"

using namespace tolvane::test;

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            out.push_back(line);
        }
    }
    return out;
}

TEST(PackageE2E, DebianPackageHoldsTheViewerWithItsDependenciesAndTheUnpackedViewerRuns) {
    TempDir scratch; // the package and cpack's log stay when the test fails
    ASSERT_FALSE(scratch.path().empty());
    const std::string dir = scratch.path();
    // The package folder of cpack's own is left alone: this one builds into the scratch folder.
    ASSERT_EQ(runCommand(std::string("'") + TOLVANE_CPACK + "' -G DEB --config '" +
                         TOLVANE_CPACK_CONFIG + "' -B '" + dir + "/pkg' >'" + dir +
                         "/cpack.log' 2>&1; echo $?"),
              "0")
        << "cpack failed; log " << dir << "/cpack.log";
    const std::vector<std::string> debs = lines(runCommand("ls '" + dir + "'/pkg/*.deb"));
    ASSERT_EQ(debs.size(), 1u) << runCommand("ls -R '" + dir + "/pkg'");
    const std::string& deb = debs[0];

    EXPECT_EQ(runCommand("dpkg-deb -f '" + deb + "' Package"), "tolvane");
    EXPECT_FALSE(runCommand("dpkg-deb -f '" + deb + "' Maintainer").empty());
    // Dependencies come from the binaries' shared libraries, GLUT's among them.
    const std::string depends = runCommand("dpkg-deb -f '" + deb + "' Depends");
    EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
    EXPECT_NE(depends.find("libglut"), std::string::npos) << depends;

    ASSERT_EQ(runCommand("dpkg -x '" + deb + "' '" + dir + "/root'; echo $?"), "0");
    const std::string root = dir + "/root";
    // Only the two viewers are executables: no test, benchmark or tool comes along.
    EXPECT_EQ(lines(runCommand("cd '" + root + "' && find . -type f -perm -u+x | sort")),
              (std::vector<std::string>{"./usr/bin/tolvane", "./usr/bin/tolvane-sim"}));
    for (const char* file :
         {"usr/share/man/man1/tolvane.1.gz", "usr/share/doc/tolvane/README.md"}) {
        EXPECT_EQ(access((root + "/" + file).c_str(), R_OK), 0) << file << " is missing";
    }

    ViewerProcess viewer(root + "/usr/bin/tolvane");
    ASSERT_NE(viewer.waitForWindow("Tolvane"), 0UL);
    const WindowGeometry g = windowGeometry(viewer.window());
    EXPECT_EQ(g.width, 800);
    EXPECT_EQ(g.height, 600);
    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
}

} // namespace
