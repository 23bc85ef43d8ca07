// SPDX-License-Identifier: Apache-2.0
// The one writer of files: a save replaces its target whole or leaves it byte for byte, through
// links, and refuses every file that is not a plain one without waiting on it; the reason is the
// failing call's (a full disk, a file-size limit, a missing folder). Outputs streamed in whole
// lines refuse a FIFO with no reader and report their first failure once. Names that lead to a
// file in use are found through links; small files are read only when plain; pictures are
// bounded and encoded through the same path.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stb_image.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "files/beside_file.hpp"
#include "files/file_identity.hpp"
#include "files/file_kind.hpp"
#include "files/png_file.hpp"
#include "files/stream_file.hpp"
#include "tests/support/full_tmpfs.hpp"
#include "tests/support/text_file.hpp"
#include "tests/support/work_dir.hpp"

using namespace tolvane;

namespace {

const std::string kOld = "the old content\n";

// The names in folder `dir` (without "." and "..").
std::vector<std::string> namesIn(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (d != nullptr) {
        const dirent* e = readdir(d);
        if (e == nullptr) {
            break;
        }
        const std::string name = e->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    if (d != nullptr) {
        closedir(d);
    }
    return names;
}

// Runs `body` in a child process under a file-size limit of `bytes` with SIGXFSZ ignored, as
// the programs run; gives what the child wrote to the pipe (the reason of a failed save).
std::string underSizeLimit(rlim_t bytes, const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) {
        return "no pipe";
    }
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string said = body();
        const ssize_t n = write(fds[1], said.data(), said.size());
        _exit(n == ssize_t(said.size()) ? 0 : 1);
    }
    close(fds[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, size_t(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return said;
}

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.ok()); }
    std::string at(const std::string& name) const { return dir_.path() + "/" + name; }
    test::ScopedWorkDir dir_{"tolvane-files"};
};

TEST_F(FilesTest, ASaveReplacesItsTargetWholeThroughItsLinks) {
    ASSERT_TRUE(dir_.writeFile("old.txt", kOld));
    ASSERT_EQ(chmod("old.txt", 0640), 0);
    ASSERT_EQ(symlink("old.txt", "link"), 0);
    ASSERT_EQ(symlink("sub/made.txt", "dangling"), 0);
    ASSERT_EQ(mkdir("sub", 0755), 0);
    struct Case {
        const char* name;   // the name saved
        const char* target; // the file that gets the content
    } cases[] = {{"new.txt", "new.txt"},
                 {"old.txt", "old.txt"},
                 {"link", "old.txt"},
                 {"dangling", "sub/made.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        const std::string content = std::string("saved as ") + c.name + "\n";
        ASSERT_TRUE(files::writeWholeFile(c.name, content, reason)) << reason;
        EXPECT_EQ(test::fileText(c.target), content);
    }
    struct stat st {};
    ASSERT_EQ(lstat("link", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)); // still a link, to the file replaced
    ASSERT_EQ(stat("old.txt", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u); // the replaced file keeps its permissions
    EXPECT_EQ(namesIn(dir_.path()).size(), 5u) << "a new file was left beside";
    EXPECT_EQ(namesIn(at("sub")), std::vector<std::string>{"made.txt"});
}

TEST_F(FilesTest, AFailedSaveLeavesTheTargetByteForByteWithTheFailingCallsReason) {
    ASSERT_TRUE(dir_.writeFile("old.txt", kOld));
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    ASSERT_EQ(mkdir("folder", 0755), 0);
    ASSERT_EQ(symlink("/dev/full", "full"), 0);
    ASSERT_EQ(symlink("fifo", "to-fifo"), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", at("socket").c_str());
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    test::FullTmpfs disk(at("disk"), {{"old.txt", kOld}});
    const std::string big(256 * 1024, 'x'); // more than the small disk holds
    struct Case {
        std::string name;
        std::string reason;
    } cases[] = {
        {"fifo", "not a regular file (a FIFO)"},
        {"to-fifo", "not a regular file (a FIFO)"},
        {"folder", "not a regular file (a directory)"},
        {"/dev/full", "not a regular file (a character device)"},
        {"full", "not a regular file (a character device)"},
        {"socket", "not a regular file (a socket)"},
        {"missing/a.txt", "No such file or directory"},
        {"old.txt/a.txt", "Not a directory"},
        {"", "no file named"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        EXPECT_FALSE(files::writeWholeFile(c.name, "a pose\n", reason));
        EXPECT_EQ(reason, c.reason);
    }
    if (disk.mounted()) {
        std::string reason;
        EXPECT_FALSE(files::writeWholeFile(disk.path() + "/old.txt", big, reason));
        EXPECT_EQ(reason, "No space left on device");
        EXPECT_EQ(test::fileText(disk.path() + "/old.txt"), kOld);
        EXPECT_EQ(namesIn(disk.path()).size(), 2u) << "a new file was left beside";
    } else {
        test::FullTmpfs::sayUntried();
    }
    // A file-size limit: EFBIG from the write, not a reason left over from another call.
    EXPECT_EQ(underSizeLimit(1000,
                             [&] {
                                 std::string reason;
                                 return files::writeWholeFile("old.txt", big, reason)
                                            ? std::string("saved")
                                            : reason;
                             }),
              "File too large");
    EXPECT_EQ(test::fileText("old.txt"), kOld);
    struct stat st {};
    ASSERT_EQ(stat("fifo", &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    close(sock);
    // Beside the old file, the FIFO, the folder, two links, the socket, the disk: nothing new.
    EXPECT_EQ(namesIn(dir_.path()).size(), 7u);
}

TEST_F(FilesTest, ASaveAbandonedOrFailingPartWayPutsNothingInPlace) {
    ASSERT_TRUE(dir_.writeFile("old.txt", kOld));
    {
        files::BesideFile file;
        std::string reason;
        ASSERT_TRUE(file.open("old.txt", reason)) << reason;
        ASSERT_TRUE(file.write("half", 4));
        EXPECT_EQ(namesIn(dir_.path()).size(), 2u); // the target and the new file beside it
    }                                               // destroyed uncommitted: abandoned
    EXPECT_EQ(test::fileText("old.txt"), kOld);
    EXPECT_EQ(namesIn(dir_.path()).size(), 1u);
    // A write after a failure fails too, and the commit gives the first reason.
    EXPECT_EQ(underSizeLimit(64,
                             [] {
                                 files::BesideFile file;
                                 std::string reason;
                                 if (!file.open("old.txt", reason)) {
                                     return reason;
                                 }
                                 const std::string line(100, 'y');
                                 const bool first = file.write(line.data(), line.size());
                                 const bool second = file.write("z\n", 2);
                                 const bool committed = file.commit(reason);
                                 return std::to_string(first) + std::to_string(second) +
                                        std::to_string(committed) + " " + reason;
                             }),
              "000 File too large");
    EXPECT_EQ(test::fileText("old.txt"), kOld);
    EXPECT_EQ(namesIn(dir_.path()).size(), 1u);
}

TEST_F(FilesTest, SmallFilesAreReadOnlyWhenPlainAndNeverWaitedOn) {
    ASSERT_TRUE(dir_.writeFile("pose.txt", "a pose\n"));
    ASSERT_TRUE(dir_.writeFile("big.txt", std::string(2000, 'b')));
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    ASSERT_EQ(mkdir("folder", 0755), 0);
    struct Case {
        const char* name;
        bool read;
        const char* result; // the text, or the reason
    } cases[] = {
        {"pose.txt", true, "a pose\n"},
        {"fifo", false, "not a regular file (a FIFO)"},
        {"folder", false, "not a regular file (a directory)"},
        {"/dev/zero", false, "not a regular file (a character device)"},
        {"big.txt", false, "larger than 1000 bytes"},
        {"none.txt", false, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text, error;
        EXPECT_EQ(files::readRegularFile(c.name, 1000, text, error), c.read);
        EXPECT_EQ(c.read ? text : error, c.result);
    }
}

TEST_F(FilesTest, NamesLeadingToAFileInUseAreFoundThroughLinksAndFolders) {
    ASSERT_TRUE(dir_.writeFile("rec.txt", "recording\n"));
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(symlink("../rec.txt", "sub/rec-link"), 0);
    ASSERT_EQ(symlink("out.txt", "to-out"), 0); // out.txt not made yet
    const std::vector<files::FileInUse> inUse = {
        {"the replayed file", "rec.txt"}, {"the --angles file", "out.txt"}, {"nothing", ""}};
    struct Case {
        std::string name;
        std::string clash; // empty: none
    } cases[] = {{"rec.txt", "rec.txt names the replayed file (rec.txt)"},
                 {"./sub/../rec.txt", "./sub/../rec.txt names the replayed file (rec.txt)"},
                 {"sub/rec-link", "sub/rec-link names the replayed file (rec.txt)"},
                 {at("rec.txt"), at("rec.txt") + " names the replayed file (rec.txt)"},
                 {"to-out", "to-out names the --angles file (out.txt)"},
                 {"other.txt", ""},
                 {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const files::FileInUse* clash = files::clashingFile(c.name, inUse);
        EXPECT_EQ(clash != nullptr ? files::clashMessage(c.name, *clash) : "", c.clash);
    }
}

// Outputs streamed as the run goes: a FIFO nobody reads is refused at once, a write failure is
// reported once with its reason, and a regular file keeps whole lines only.
TEST_F(FilesTest, AStreamedOutputRefusesAReaderlessFifoAndReportsItsFirstFailureOnce) {
    static std::vector<std::string> failures;
    failures.clear();
    const files::StreamHooks hooks{nullptr, [](const std::string& path, const std::string& reason) {
                                       failures.push_back(path + ": " + reason);
                                   }};
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    std::string reason;
    files::StreamFile fifo(hooks);
    EXPECT_FALSE(fifo.open("fifo", "fifo", reason));
    EXPECT_EQ(reason, "a FIFO with no reader");

    files::StreamFile full(hooks);
    ASSERT_TRUE(full.open("/dev/full", "/dev/full", reason)) << reason;
    full.write("one\n", 4);
    full.write("two\n", 4);
    full.close();
    EXPECT_EQ(failures, std::vector<std::string>{"/dev/full: No space left on device"});

    // Under a size limit, what the file holds ends with a whole line.
    ASSERT_TRUE(dir_.writeFile("lines.txt", "old\n"));
    const std::string said = underSizeLimit(30, [] {
        files::StreamFile lines(
            {nullptr, [](const std::string&, const std::string& r) { failures.push_back(r); }});
        std::string why;
        if (!lines.open("lines.txt", "lines.txt", why)) {
            return why;
        }
        lines.empty();
        lines.write("a line of twenty b.\n", 20);
        lines.write("another twenty line\n", 20);
        lines.close();
        return failures.empty() ? std::string("no failure") : failures.back();
    });
    EXPECT_EQ(said, "File too large");
    EXPECT_EQ(test::fileText("lines.txt"), "a line of twenty b.\n");
}

TEST_F(FilesTest, PicturesAreBoundedAndSavedThroughTheWriter) {
    EXPECT_EQ(files::pictureSizeError(4096, 4096), "");
    EXPECT_EQ(files::pictureSizeError(16000, 16000),
              "16000 x 16000 pixels is more than a picture may have (16777216 pixels)");
    EXPECT_EQ(files::pictureSizeError(0, 10), "a picture of 0 x 10 pixels holds nothing");
    std::vector<unsigned char> rgb(5 * 3 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<unsigned char>(i * 7);
    }
    std::string reason;
    ASSERT_TRUE(files::savePng("p.png", 5, 3, rgb, reason)) << reason;
    int w = 0, h = 0, n = 0;
    unsigned char* back = stbi_load("p.png", &w, &h, &n, 3);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(std::vector<unsigned char>(back, back + rgb.size()), rgb);
    stbi_image_free(back);
    EXPECT_FALSE(files::savePng("/dev/full", 5, 3, rgb, reason));
    EXPECT_EQ(reason, "not a regular file (a character device)");
}

} // namespace
