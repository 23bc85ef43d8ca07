// SPDX-License-Identifier: Apache-2.0
// Hostile "ri10vod.txt" files on the real viewer: FIFOs with and without a writer, one whose
// writer falls silent, a socket, endless streams of digits and of blanks, number items far
// beyond any angle's length and a byte-order mark. After "g" the viewer must print what is
// expected, hold the expected pose and still answer "#", with its peak memory where it was. A
// quit signal while the read waits takes the exit path at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include "tests/support/call_log.hpp"
#include "tests/support/viewer_process.hpp"

using namespace tolvane::test;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kNoFile = "No [ri10vod.txt] file\n";
const char* const kZero =
    "Angles: [S1=  0.0 S2=  0.0 S3=  0.0] [E1=  0.0 E2=  0.0] [W1=  0.0 W2=  0.0]\n";
const char* const kPose =
    "Angles: [S1=  0.0 S2= 30.0 S3=  0.0] [E1= 60.0 E2=  0.0] [W1= 45.0 W2=  0.0]\n";
const char* const kS1Ten =
    "Angles: [S1= 10.0 S2=  0.0 S3=  0.0] [E1=  0.0 E2=  0.0] [W1=  0.0 W2=  0.0]\n";
const char* const kS1Five =
    "Angles: [S1=  5.0 S2=  0.0 S3=  0.0] [E1=  0.0 E2=  0.0] [W1=  0.0 W2=  0.0]\n";

// What stands at "ri10vod.txt" when "g" is pressed.
enum class Kind {
    FifoWithoutWriter, // a FIFO that nobody writes
    FifoWithWriter,    // a FIFO whose writer sends `content` once the viewer reads, then closes
    SilentFifo,      // a FIFO whose writer sends `content` once the viewer reads, then stays silent
    EndlessFifo,     // a FIFO whose writer sends `content`, then digits until the viewer stops
    EndlessBlanks,   // a FIFO whose writer sends `content`, then blanks until the viewer stops
    TricklingBlanks, // the same, one blank every few milliseconds
    Socket,          // a bound Unix socket
    File,            // a regular file holding `content`
    HugeFile,        // a regular file holding `content` and then 100 million digits and " 20"
};

struct AngleFileCase {
    const char* name;
    Kind kind;
    std::string content;
    std::string output; // printed by "g" then "#"
};

void PrintTo(const AngleFileCase& c, std::ostream* os) {
    *os << c.name;
}

const AngleFileCase kCases[] = {
    {"FifoWithoutWriter", Kind::FifoWithoutWriter, "", kZero},
    {"FifoWithWriter", Kind::FifoWithWriter, "0 30 0\n60 0 45 0\n", kPose},
    {"EndlessDigitsThroughAFifo", Kind::EndlessFifo, "5 ", kS1Five},
    // The read ends after 2 s or 1 MiB; the item it was in counts, as at the end of a file.
    {"FifoWithASilentWriter", Kind::SilentFifo, "10 20",
     "Angles: [S1= 10.0 S2= 20.0 S3=  0.0] [E1=  0.0 E2=  0.0] [W1=  0.0 W2=  0.0]\n"},
    {"EndlessBlanksThroughAFifo", Kind::EndlessBlanks, "10 ", kS1Ten},
    {"TricklingBlanksThroughAFifo", Kind::TricklingBlanks, "10 ", kS1Ten},
    {"Socket", Kind::Socket, "", std::string(kNoFile) + kZero},
    {"HundredMillionDigitItem", Kind::HugeFile, "10 ", kS1Ten},
    // 5,000 digits that strtof would read as 5: over-long all the same.
    {"FiveThousandDigitItem", Kind::File, "10 " + std::string(4999, '0') + "5 20\n", kS1Ten},
    {"LongestItemStillANumber", Kind::File, "10 " + std::string(4093, '0') + "5.5 20\n",
     "Angles: [S1= 10.0 S2=  5.5 S3= 20.0] [E1=  0.0 E2=  0.0] [W1=  0.0 W2=  0.0]\n"},
    {"ByteOrderMark", Kind::File,
     "\xEF\xBB\xBF"
     "0 30 0 60 0 45 0\n",
     kPose},
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Peak resident memory of process `pid` in KiB (VmHWM); -1 when unknown.
long peakMemoryKiB(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Opens the write end of FIFO `path` without a reader waiting: a reader of its own is opened
// first and closed again, so the viewer's open finds a writer there.
int openWriter(const std::string& path) {
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    const int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    close(reader);
    return writer;
}

// Writes `data` once a reader has the FIFO open; false when none came before `deadline`.
bool sendWhenRead(int fd, const std::string& data, Clock::time_point deadline) {
    size_t sent = 0;
    while (sent < data.size() && Clock::now() < deadline) {
        const ssize_t n = write(fd, data.data() + sent, data.size() - sent);
        if (n > 0) {
            sent += size_t(n);
        } else if (errno == EPIPE && sent == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10)); // no reader yet
        } else if (errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
        } else {
            return false;
        }
    }
    return sent == data.size();
}

// Writes `head`, then `filler` characters, `chunk` at a time with `gap` between, until the
// reader closes its end; false when it still reads at `deadline`.
bool streamUntilClosed(int fd, const std::string& head, char filler, size_t chunk,
                       std::chrono::milliseconds gap, Clock::time_point deadline) {
    if (!sendWhenRead(fd, head, deadline)) {
        return false;
    }
    const std::string digits(chunk, filler);
    while (Clock::now() < deadline) {
        std::this_thread::sleep_for(gap);
        if (write(fd, digits.data(), digits.size()) < 0) {
            if (errno == EPIPE) {
                return true; // the viewer stopped reading and closed the file
            }
            pollfd p{fd, POLLOUT, 0};
            poll(&p, 1, 100);
        }
    }
    return false;
}

class AngleFileE2E : public ::testing::TestWithParam<AngleFileCase> {
  protected:
    void SetUp() override {
        std::signal(SIGPIPE, SIG_IGN); // a closed FIFO shows as EPIPE
        ASSERT_FALSE(tempDir_.path().empty());
        dir_ = tempDir_.path();
        path_ = dir_ + "/ri10vod.txt";
    }
    void TearDown() override {
        if (writer_ >= 0) {
            close(writer_);
        }
        if (socket_ >= 0) {
            close(socket_);
        }
    }

    // Puts the case's object at "ri10vod.txt".
    void prepare(const AngleFileCase& c) {
        switch (c.kind) {
        case Kind::FifoWithoutWriter:
        case Kind::FifoWithWriter:
        case Kind::SilentFifo:
        case Kind::EndlessFifo:
        case Kind::EndlessBlanks:
        case Kind::TricklingBlanks:
            ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
            if (c.kind != Kind::FifoWithoutWriter) {
                writer_ = openWriter(path_);
                ASSERT_GE(writer_, 0);
            }
            break;
        case Kind::Socket: {
            socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(path_.size(), sizeof address.sun_path);
            std::strcpy(address.sun_path, path_.c_str());
            ASSERT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            ASSERT_EQ(listen(socket_, 1), 0);
            break;
        }
        case Kind::File:
        case Kind::HugeFile: {
            std::ofstream out(path_, std::ios::binary);
            out << c.content;
            if (c.kind == Kind::HugeFile) {
                const std::string digits(1 << 20, '7');
                for (long written = 0; written < 100000000L; written += long(digits.size())) {
                    out.write(digits.data(),
                              std::min<long>(long(digits.size()), 100000000L - written));
                }
                out << " 20\n";
            }
            ASSERT_TRUE(out.good());
            break;
        }
        }
    }

    TempDir tempDir_; // kept when the case failed
    std::string dir_, path_;
    int writer_ = -1;
    int socket_ = -1;
};

TEST_P(AngleFileE2E, ReadsWhatItCanAndKeepsAnswering) {
    const AngleFileCase& c = GetParam();
    prepare(c);
    ViewerProcess viewer(builtBinary("tolvane"), dir_);
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    // The baseline once a few frames have been drawn, so that their one-off growth is in it.
    ASSERT_TRUE(viewer.waitUntilDrawn());
    const size_t printedBefore = viewer.output().size(); // the two lines waitUntilDrawn asked for
    const long peakBefore = peakMemoryKiB(viewer.pid());

    viewer.key("g");
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    if (c.kind == Kind::FifoWithWriter) {
        ASSERT_TRUE(sendWhenRead(writer_, c.content, deadline)) << "the viewer never read";
        close(writer_);
        writer_ = -1;
    } else if (c.kind == Kind::SilentFifo) {
        ASSERT_TRUE(sendWhenRead(writer_, c.content, deadline)) << "the viewer never read";
    } else if (c.kind == Kind::EndlessFifo || c.kind == Kind::EndlessBlanks) {
        const char filler = c.kind == Kind::EndlessFifo ? '9' : ' ';
        EXPECT_TRUE(streamUntilClosed(writer_, c.content, filler, 65536,
                                      std::chrono::milliseconds(0), deadline))
            << "the viewer kept reading the endless stream";
    } else if (c.kind == Kind::TricklingBlanks) {
        // Far below 1 MiB in the 20 s: only the 2 s limit can end the read.
        EXPECT_TRUE(
            streamUntilClosed(writer_, c.content, ' ', 1, std::chrono::milliseconds(5), deadline))
            << "the viewer kept reading the trickle";
    }
    // The read of a silent writer ends about 2 s after "g".
    viewer.key("numbersign");
    EXPECT_TRUE(viewer.waitForOutput("Angles: ", 60, 3)) << "no answer to #";
    const long peakAfter = peakMemoryKiB(viewer.pid());
    EXPECT_EQ(viewer.output().substr(printedBefore), c.output);
    // Nothing of the file is held beyond one item of 4,096 characters and a stream buffer.
    // (Under AddressSanitizer the memory every frame frees is held back in quarantine, so the
    // peak keeps rising for a while whatever the file; the normal build checks it.)
    ASSERT_GT(peakBefore, 0);
    if (!kSanitized) {
        EXPECT_LT(peakAfter - peakBefore, 4096)
            << "peak memory " << peakBefore << " -> " << peakAfter << " KiB";
    }

    viewer.key("Escape");
    EXPECT_EQ(viewer.waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, AngleFileE2E, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<AngleFileCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(AngleFileWaitE2E, QuitSignalDuringTheWaitTakesTheExitPathAtOnce) {
    std::signal(SIGPIPE, SIG_IGN);
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const std::string path = dir.path() + "/ri10vod.txt";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    const int writer = openWriter(path);
    ASSERT_GE(writer, 0);
    ViewerLaunch launch;
    launch.args = {"--call-log", "calls.txt"};
    launch.workDir = dir.path();
    ViewerProcess viewer(builtBinary("tolvane-sim"), launch);
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    ASSERT_TRUE(viewer.waitUntilDrawn());
    const std::string printed = viewer.output();

    // "#" waits behind "g" while the read waits for the silent writer; had the read gone on
    // to its end, "#" would print the pose of the one angle sent.
    viewer.key("g numbersign");
    ASSERT_TRUE(sendWhenRead(writer, "10 ", Clock::now() + std::chrono::seconds(20)))
        << "the viewer never read";
    ASSERT_TRUE(viewer.signal(SIGTERM));
    EXPECT_EQ(viewer.waitForExit(), 128 + SIGTERM) << viewer.errorOutput();
    EXPECT_EQ(viewer.output(), printed);
    expectShutdownOnceAtTheEnd(readLines(dir.path() + "/calls.txt"));
    close(writer);
}

} // namespace
