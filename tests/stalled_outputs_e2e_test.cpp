// SPDX-License-Identifier: Apache-2.0
// Outputs and consoles whose reader stops reading, end to end on both executables: a quit signal
// that arrives while a write waits for the reader still takes the exit path at once, with the
// devices shut down, the call log whole and whole lines in the stalled file; and without a
// signal, a file whose reader takes nothing for 2 s is written no further, with one line and
// status 1, while the run goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/call_log.hpp"
#include "tests/support/sim_run.hpp"
#include "tests/support/viewer_process.hpp"

using namespace tolvane::test;

namespace {

using Clock = std::chrono::steady_clock;

// A FIFO that the test reads until a number of lines have come and then reads no more. Its pipe
// holds one page, so the writer's next writes soon find it full.
class StoppingReader {
  public:
    explicit StoppingReader(const std::string& path) {
        if (mkfifo(path.c_str(), 0600) == 0) {
            fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        }
        if (fd_ >= 0 && fcntl(fd_, F_SETPIPE_SZ, 4096) <= 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~StoppingReader() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    StoppingReader(const StoppingReader&) = delete;
    StoppingReader& operator=(const StoppingReader&) = delete;
    bool ok() const { return fd_ >= 0; }

    // Reads until `lines` line ends have come; false on timeout or when the writer has gone.
    bool readLines(size_t lines, double seconds = 60) {
        const Clock::time_point deadline =
            Clock::now() + std::chrono::milliseconds(long(seconds * 1000));
        while (count(text_, "\n") < lines && Clock::now() < deadline) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 100) == 1 && readSome() == 0) {
                return false;
            }
        }
        return count(text_, "\n") >= lines;
    }
    // Reads what the FIFO still holds, once its writer has closed it.
    void readRest() {
        while (readSome() > 0) {
        }
    }
    const std::string& text() const { return text_; }

  private:
    ssize_t readSome() {
        char buffer[4096];
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            text_.append(buffer, size_t(n));
        }
        return n;
    }

    int fd_ = -1;
    std::string text_;
};

// Whether `text` is angle lines, whole and numbered from 1 on.
bool wholeAngleLines(const std::string& text) {
    std::istringstream lines(text);
    long expected = 1;
    for (std::string line; std::getline(lines, line); ++expected) {
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) {
            fields.push_back(word);
        }
        if (fields.size() != 15 || fields[0] != std::to_string(expected)) {
            return false;
        }
    }
    return text.empty() || text.back() == '\n';
}

// Replays the recording `text` in `dir`: true when it is accepted whole and plays.
bool replays(const TempDir& dir, const std::string& text) {
    if (!dir.write("replay.txt", text)) {
        return false;
    }
    const SimRun r = runSim(dir.path(), "--styluses replay:replay.txt --frames 5");
    EXPECT_EQ(r.err, "tolvane-sim: 5 frames");
    return r.code == 0;
}

// One output or console whose reader stops, and a quit signal while the viewer waits for it.
struct StallCase {
    const char* name;
    const char* binary;
    const char* fifoOption; // the output on the FIFO; nullptr: the console stalls instead
};

void PrintTo(const StallCase& c, std::ostream* os) {
    *os << c.name;
}

class StalledReader : public ::testing::TestWithParam<StallCase> {};

TEST_P(StalledReader, AQuitSignalStillTakesTheExitPathAtOnce) {
    const StallCase& c = GetParam();
    const bool sim = std::string(c.binary) == "tolvane-sim";
    TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ViewerLaunch launch;
    launch.workDir = dir.path();
    if (sim) {
        launch.args = {"--track", "--call-log", "calls.txt"};
        const std::vector<std::string> output =
            c.fifoOption != nullptr ? std::vector<std::string>{c.fifoOption, "out.fifo"}
                                    : std::vector<std::string>{"--record", "rec.txt"};
        launch.args.insert(launch.args.end(), output.begin(), output.end());
    }
    if (c.fifoOption == nullptr) {
        launch.out = Console::Stalled;
    }
    StoppingReader reader(dir.path() + "/out.fifo");
    ASSERT_TRUE(reader.ok());
    ViewerProcess viewer(builtBinary(c.binary), launch);
    ASSERT_NE(viewer.waitForWindow(), 0UL);
    if (c.fifoOption != nullptr) {
        ASSERT_TRUE(reader.readLines(100));
    } else {
        viewer.key("numbersign"); // its angle line finds the console full
    }
    ASSERT_TRUE(waitUntilWaitingToWrite(viewer.pid())) << "the viewer never waited to write";

    ASSERT_TRUE(viewer.signal(SIGTERM));
    EXPECT_EQ(viewer.waitForExit(30), 128 + SIGTERM) << viewer.errorOutput();
    // The wait ended with the signal, before the reader's 2 s were up.
    EXPECT_EQ(count(viewer.errorOutput(), "writing failed"), 0u) << viewer.errorOutput();
    if (!sim) {
        return;
    }
    expectShutdownOnceAtTheEnd(readLines(dir.path() + "/" + "calls.txt"));
    reader.readRest();
    if (c.fifoOption == nullptr) {
        std::ifstream in(dir.path() + "/rec.txt");
        std::stringstream recorded;
        recorded << in.rdbuf();
        EXPECT_TRUE(replays(dir, recorded.str()));
    } else if (std::string(c.fifoOption) == "--record") {
        EXPECT_TRUE(replays(dir, reader.text()));
    } else {
        EXPECT_GE(count(reader.text(), "\n"), 100u);
        EXPECT_TRUE(wholeAngleLines(reader.text())) << reader.text();
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, StalledReader,
                         ::testing::Values(StallCase{"RecordingFifo", "tolvane-sim", "--record"},
                                           StallCase{"AngleFifo", "tolvane-sim", "--angles"},
                                           StallCase{"SimConsole", "tolvane-sim", nullptr},
                                           StallCase{"ViewerConsole", "tolvane", nullptr}),
                         [](const ::testing::TestParamInfo<StallCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(StalledOutputsE2E, AFileWhoseReaderTakesNothingFor2sIsWrittenNoFurther) {
    const std::string failure =
        "tolvane-sim: out.fifo: writing failed: its reader took nothing for 2 s";
    const std::string end = "tolvane-sim: 300 frames";
    struct Case {
        const char* option;
        std::string err; // the call log is written as the process ends, so its line comes last
    };
    const Case cases[] = {
        {"--record", failure + "\n" + end + "\n"},
        {"--call-log", end + "\n" + failure + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        StoppingReader reader(dir.path() + "/out.fifo");
        ASSERT_TRUE(reader.ok());
        ViewerLaunch launch;
        launch.workDir = dir.path();
        launch.args = {"--track", "--frames", "300", c.option, "out.fifo"};
        ViewerProcess viewer(builtBinary("tolvane-sim"), launch);
        ASSERT_TRUE(reader.readLines(100));
        // The run goes on to its limit without the file, and ends with status 1.
        EXPECT_EQ(viewer.waitForExit(), 1);
        EXPECT_EQ(viewer.errorOutput(), c.err);
        reader.readRest();
        if (std::string(c.option) == "--record") {
            EXPECT_TRUE(replays(dir, reader.text()));
        } else {
            // Pieces of whole lines, each taken whole by the pipe: no line is cut at the stall.
            EXPECT_EQ(reader.text().compare(0, 30, "hdInitDevice(Default PHANToM)\n"), 0);
            EXPECT_EQ(reader.text().back(), '\n') << reader.text();
        }
    }
}

} // namespace
