// SPDX-License-Identifier: Apache-2.0
// The Debian package as scripts/package.sh makes it: its control fields and files, what lintian
// says about the source and binary packages and the desktop validators about the desktop files,
// the viewer unpacked from it taken in by a window manager under the class its desktop entry
// names, and the package's own tests (debian/tests) run against the unpacked package.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/private_display.hpp"
#include "tests/support/viewer_process.hpp"

// Xlib last: its macros (None, Bool) would clash with GoogleTest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

std::string shellWord(const std::string& path) {
    return "'" + path + "'";
}

// The value of `key` in a desktop entry's lines; empty when it has none.
std::string entryValue(const std::vector<std::string>& entry, const std::string& key) {
    for (const std::string& line : entry) {
        if (line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return "";
}

struct PngSize {
    int width = 0, height = 0;
};

// Width and height from a PNG file's header; zero when the file is not a PNG.
PngSize pngSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string head((std::istreambuf_iterator<char>(in)), {});
    if (head.size() < 24 || head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        head.compare(12, 4, "IHDR") != 0) {
        return {};
    }
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) {
            v = (v << 8) | uint8_t(head[at + i]);
        }
        return int(v);
    };
    return {be32(16), be32(20)};
}

const char* const kEntryDir = "usr/share/applications";
const char* const kIconSizes[] = {"48x48", "64x64", "128x128", "256x256"};

// A program with a menu entry of its own, as the package holds it.
struct FrontEnd {
    const char* binary;   // in /usr/bin
    const char* entry;    // the desktop entry's file name
    const char* metainfo; // the AppStream metainfo's file name
    const char* title;    // the window's title
    const char* instance; // WM_CLASS instance name
    const char* klass;    // WM_CLASS class, the entry's StartupWMClass
    int width, height;    // the window's size
    const char* quit;     // the key that quits it
};

const FrontEnd kFrontEnds[] = {
    {"tolvane", "org.example.tolvane.desktop", "org.example.tolvane.metainfo.xml", "Tolvane",
     "tolvane", "Tolvane", 800, 600, "Escape"},
    {"tolvane-studio", "org.example.tolvane.studio.desktop",
     "org.example.tolvane.studio.metainfo.xml", "Tolvane Studio", "tolvane-studio",
     "Tolvane-studio", 1680, 800, "ctrl+q"},
};

// The package made by the package_build step, unpacked into a scratch folder of the test's own
// (kept when the test fails).
class PackageE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(scratch_.path().empty());
        const std::vector<std::string> debs =
            lines(runCommand("ls " + shellWord(TOLVANE_PACKAGE_DIR) + "/tolvane_*.deb"));
        ASSERT_EQ(debs.size(), 1u) << "expected one package in " << TOLVANE_PACKAGE_DIR;
        deb_ = debs[0];
        const std::vector<std::string> changes =
            lines(runCommand("ls " + shellWord(TOLVANE_PACKAGE_DIR) + "/*.changes"));
        ASSERT_EQ(changes.size(), 1u) << "expected one .changes in " << TOLVANE_PACKAGE_DIR;
        changes_ = changes[0];
        root_ = scratch_.path() + "/root";
        ASSERT_EQ(runCommand("dpkg -x " + shellWord(deb_) + " " + shellWord(root_) + "; echo $?"),
                  "0");
    }

    std::string field(const std::string& name) const {
        return runCommand("dpkg-deb -f " + shellWord(deb_) + " " + name);
    }
    // The desktop entries inside the unpacked tree: the viewer's and the studio's, nothing else.
    void expectEntries() const {
        EXPECT_EQ(lines(runCommand("cd " + shellWord(root_) + " && ls " + kEntryDir)),
                  (std::vector<std::string>{"org.example.tolvane.desktop",
                                            "org.example.tolvane.studio.desktop"}))
            << "one menu entry each for the viewer and the studio (tolvane-sim gets none)";
    }
    std::string entryPath(const FrontEnd& f) const {
        return root_ + "/" + kEntryDir + "/" + f.entry;
    }

    TempDir scratch_;
    std::string deb_;
    std::string changes_;
    std::string root_;
};

TEST_F(PackageE2E, ControlFieldsAndFilesAreDebians) {
    EXPECT_EQ(field("Package"), "tolvane");
    EXPECT_EQ(field("Section"), "science");
    EXPECT_FALSE(field("Maintainer").empty());
    // A one-line summary and a long description below it.
    const std::vector<std::string> description = lines(field("Description"));
    EXPECT_GE(description.size(), 3u) << field("Description");
    // Dependencies come from the binaries' shared libraries, GLUT's among them.
    const std::string depends = field("Depends");
    EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
    EXPECT_NE(depends.find("libglut"), std::string::npos) << depends;

    // Only the two viewers and the studio are executables: no test, benchmark or tool comes along.
    EXPECT_EQ(lines(runCommand("cd " + shellWord(root_) + " && find . -type f -perm -u+x | sort")),
              (std::vector<std::string>{"./usr/bin/tolvane", "./usr/bin/tolvane-sim",
                                        "./usr/bin/tolvane-studio"}));
    for (const char* file :
         {"usr/share/man/man1/tolvane.1.gz", "usr/share/man/man1/tolvane-sim.1.gz",
          "usr/share/man/man1/tolvane-studio.1.gz",
          "usr/share/metainfo/org.example.tolvane.metainfo.xml",
          "usr/share/metainfo/org.example.tolvane.studio.metainfo.xml",
          "usr/share/applications/org.example.tolvane.desktop",
          "usr/share/applications/org.example.tolvane.studio.desktop"}) {
        EXPECT_EQ(access((root_ + "/" + file).c_str(), R_OK), 0) << file << " is missing";
    }
    // The documents are the copyright file and the compressed changelog, nothing else (the
    // README is the developers' and links files the package does not hold).
    EXPECT_EQ(lines(runCommand("ls " + shellWord(root_ + "/usr/share/doc/tolvane"))),
              (std::vector<std::string>{"changelog.gz", "copyright"}));
    // tolvane-sim's and tolvane-studio's manual pages are links to the page of all three
    // programs, and no link in the package leads to a file it does not hold.
    for (const char* page : {"tolvane-sim.1.gz", "tolvane-studio.1.gz"}) {
        EXPECT_EQ(runCommand("readlink " + shellWord(root_ + "/usr/share/man/man1/" + page)),
                  "tolvane.1.gz")
            << page;
    }
    EXPECT_EQ(runCommand("cd " + shellWord(root_) + " && find . -xtype l"), "");

    // The copyright file in Debian's machine-readable format, for the whole tree.
    const std::vector<std::string> copyright =
        readLines(root_ + "/usr/share/doc/tolvane/copyright");
    ASSERT_FALSE(copyright.empty());
    EXPECT_EQ(copyright[0],
              "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/");
    const std::string text =
        runCommand("cat " + shellWord(root_ + "/usr/share/doc/tolvane/copyright"));
    EXPECT_NE(text.find("Files: *\nCopyright: 2026 The Tolvane authors\nLicense: Apache-2.0\n"),
              std::string::npos)
        << text;
    // The changelog's entry is the package's version.
    EXPECT_EQ(runCommand("zcat " + shellWord(root_ + "/usr/share/doc/tolvane/changelog.gz") +
                         " | dpkg-parsechangelog -l - -S Version"),
              field("Version"));

    // Each icon is a PNG of its folder's size.
    for (const char* name : {"tolvane", "tolvane-studio"}) {
        for (const char* size : kIconSizes) {
            const std::string icon =
                root_ + "/usr/share/icons/hicolor/" + size + "/apps/" + name + ".png";
            const PngSize got = pngSize(icon);
            EXPECT_EQ(std::to_string(got.width) + "x" + std::to_string(got.height), size) << icon;
        }
    }
}

TEST_F(PackageE2E, LintianHasNothingToSayEvenAtInfoLevel) {
    // On the source and the binary packages (the .changes lists both): no error, no warning,
    // and no info or pedantic tag either (neither hardening nor unneeded sections).
    ASSERT_NE(runCommand("grep -c '^ .*\\.dsc$' " + shellWord(changes_)), "0")
        << "the .changes lists no source package";
    const std::string tags = scratch_.path() + "/lintian.txt";
    EXPECT_EQ(runCommand("lintian -I --pedantic --color never " + shellWord(changes_) + " >" +
                         shellWord(tags) + " 2>" + shellWord(scratch_.path() + "/lintian.err") +
                         "; echo $?"),
              "0")
        << runCommand("cat " + shellWord(tags) + " " + shellWord(scratch_.path() + "/lintian.err"));
    EXPECT_EQ(readLines(tags), std::vector<std::string>{});
}

TEST_F(PackageE2E, DesktopEntryIconsAndMetainfoFitTogetherAndValidate) {
    expectEntries();
    for (const FrontEnd& f : kFrontEnds) {
        const std::string entry = entryPath(f);
        // desktop-file-validate accepts the entry; its one remark is a hint that Education and
        // Science, both main categories, may list the program twice in a menu.
        EXPECT_EQ(runCommand("desktop-file-validate " + shellWord(entry) + " 2>&1; echo $?"),
                  entry + ": hint: value \"Education;Science;\" for key \"Categories\" in group "
                          "\"Desktop Entry\" contains more than one main category; application "
                          "might appear more than once in the application menu\n0");
        const std::vector<std::string> fields = readLines(entry);
        EXPECT_EQ(entryValue(fields, "Exec"), f.binary);
        EXPECT_EQ(access((root_ + "/usr/bin/" + f.binary).c_str(), X_OK), 0) << f.binary;
        const std::string icon = entryValue(fields, "Icon");
        EXPECT_EQ(icon, f.binary) << "each program has an icon of its own";
        for (const char* size : kIconSizes) {
            const std::string path = "/usr/share/icons/hicolor/" + std::string(size) + "/apps/";
            EXPECT_EQ(access((root_ + path + icon + ".png").c_str(), R_OK), 0) << path << icon;
        }

        const std::string metainfo = root_ + "/usr/share/metainfo/" + f.metainfo;
        const std::string report = runCommand("appstreamcli validate --no-net --pedantic " +
                                              shellWord(metainfo) + " 2>&1");
        EXPECT_EQ(report, "\xE2\x9C\x94 Validation was successful.") << f.metainfo << report;
        // The metainfo launches the entry it ships with and shows a screenshot.
        const std::string xml = runCommand("cat " + shellWord(metainfo));
        EXPECT_NE(
            xml.find(std::string("<launchable type=\"desktop-id\">") + f.entry + "</launchable>"),
            std::string::npos)
            << xml;
        EXPECT_NE(xml.find("<screenshot type=\"default\">"), std::string::npos) << xml;
    }
}

// The class a window manager records is the one the window had when the manager took it in;
// openbox keeps it in _OB_APP_CLASS.
std::string openboxClass(Display* display, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string value = "(none)";
    if (XGetWindowProperty(display, window, XInternAtom(display, "_OB_APP_CLASS", False), 0, 256,
                           False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        value = std::string(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return value;
}

TEST_F(PackageE2E, WindowManagerTakesEachProgramInUnderTheClassItsEntryNames) {
    PrivateDisplay server;
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(server.startWindowManager());
    for (const FrontEnd& f : kFrontEnds) {
        const std::string wmClass = entryValue(readLines(entryPath(f)), "StartupWMClass");
        EXPECT_EQ(wmClass, f.klass);

        ViewerProcess viewer(root_ + "/usr/bin/" + f.binary);
        ASSERT_NE(viewer.waitForWindow(f.title), 0UL) << f.binary;
        ASSERT_TRUE(server.waitManaged(viewer.window()));
        const WindowGeometry g = windowGeometry(viewer.window());
        EXPECT_EQ(g.width, f.width);
        EXPECT_EQ(g.height, f.height);

        Display* display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        XClassHint hint{};
        ASSERT_NE(XGetClassHint(display, viewer.window(), &hint), 0)
            << f.binary << ": the window has no WM_CLASS";
        EXPECT_STREQ(hint.res_name, f.instance);
        EXPECT_EQ(std::string(hint.res_class), wmClass);
        XFree(hint.res_name);
        XFree(hint.res_class);
        // The window was drawn, so the class was there when openbox took the window in.
        EXPECT_EQ(openboxClass(display, viewer.window()), wmClass) << f.binary;
        XCloseDisplay(display);

        viewer.key(f.quit);
        EXPECT_EQ(viewer.waitForExit(), 0) << f.binary;
    }
}

TEST_F(PackageE2E, PackageTestsPassAgainstTheUnpackedPackage) {
    // debian/tests/viewer from the tree the package was built from, on an X server of its own,
    // with the unpacked programs and desktop entry in place of installed ones.
    const std::string script =
        runCommand("ls " + shellWord(TOLVANE_PACKAGE_DIR) + "/tolvane-*/debian/tests/viewer");
    ASSERT_EQ(access(script.c_str(), X_OK), 0) << script;
    const std::string log = scratch_.path() + "/autopkgtest.log";
    EXPECT_EQ(runCommand("TOLVANE_ROOT=" + shellWord(root_) + " " + shellWord(script) + " >" +
                         shellWord(log) + " 2>&1; echo $?"),
              "0")
        << runCommand("cat " + shellWord(log));
}

} // namespace
