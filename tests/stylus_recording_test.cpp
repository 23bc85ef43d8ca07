// SPDX-License-Identifier: Apache-2.0
// The stylus recording reader and the replay: which lines it takes and how it words a refusal,
// the largest coordinate it takes carried through the real workspace fit and tracking frame, and
// the two styluses' readings played from one file, one per frame, the last one held.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "app/frame_loop.hpp"
#include "haptics/stylus_sim/stylus_recording.hpp"
#include "tests/support/haptic_scene_test.hpp"
#include "tests/support/viewer_process.hpp"

using namespace tolvane;
using namespace tolvane::devsim;

namespace {

// Runs the recording reader over small recordings held in memory and compares its verdict, its
// exact error text and its count of stylus 1's readings. The helpers build one reading line, put
// the text in an anonymous file and hand its descriptor to the reader, so each case is just a
// string. The replay tests then write a recording to a temporary directory, attach it for both
// device names and read the positions back: one through the scene's targets after a drawn frame,
// the other straight from the haptic contexts. In both, the recording is attached before the
// devices are started.
const std::string kHeader = "tolvane-stylus-recording 1\n";
// Fifteen numbers: the stylus, the point's x, y and z, nine numbers of rotation and the two
// buttons.
const std::string kReading = "1 0 0 0 1 0 0 0 1 0 0 0 1 0 0";

// An anonymous file holding `content`; -1 when it cannot be made.
int memoryFile(const std::string& content) {
    const int fd = memfd_create("recording", MFD_CLOEXEC);
    // A short write counts as a failure, and the descriptor is closed here because the caller gets
    // nothing to close.
    if (fd >= 0 && write(fd, content.data(), content.size()) != ssize_t(content.size())) {
        close(fd);
        return -1;
    }
    // The file offset is left at the end of the content, so the reader has to find the start by
    // itself.
    return fd;
}

struct Checked {
    bool ok = false;
    RecordingCounts counts;
    std::string error;
};

// Owns the descriptor from creation to close. "rec.txt" names no file on disk; it is the prefix
// the expected errors carry.
Checked check(const std::string& content) {
    Checked c;
    const int fd = memoryFile(content);
    if (fd < 0) {
        c.error = "no memory file";
        return c;
    }
    c.ok = checkRecording(fd, "rec.txt", c.counts, c.error);
    close(fd);
    return c;
}

// `reading` padded with spaces to `length` characters.
std::string padded(const std::string& reading, size_t length) {
    // `length` must be at least the reading's own length: the subtraction is unsigned and would
    // wrap. kReading has 29 characters, so 4096 adds 4067 spaces.
    return reading + std::string(length - reading.size(), ' ');
}

// A reading of stylus 1 with the stylus point at (x, y, z).
std::string at(const std::string& x, const std::string& y, const std::string& z) {
    // The rotation is the identity and both buttons are up. The stylus number counts as number 1,
    // so a fault in x, y or z is reported as number 2, 3 or 4.
    return "1 " + x + " " + y + " " + z + " 1 0 0 0 1 0 0 0 1 0 0";
}

TEST(StylusRecordingReader, TakesGoodLinesAndNamesTheLineOfAFault) {
    const std::string limit = "3e39", over = "3.0000001e39";
    const std::string tooLarge = " is too large for the scene (a stylus coordinate is at most "
                                 "3e+39 mm either way)";
    const std::string word(200, 'w');
    const std::string notRotation =
        "rec.txt:2: the rotation must be orthonormal within 1e-06, its determinant positive";
    struct Case {
        const char* name;
        std::string content;
        std::string error; // empty: taken, with `stylus1` readings of stylus 1
        long stylus1;
    };
    const Case cases[] = {
        {"longest line", kHeader + padded(kReading, 4096) + "\n", "", 1},
        {"line one longer", kHeader + kReading + "\n" + padded(kReading, 4097) + "\n",
         "rec.txt:3: the line is longer than 4096 characters", 0},
        {"CR-only line ends", "tolvane-stylus-recording 1\r" + std::string(5000, '\r'),
         "rec.txt:1: the line is longer than 4096 characters", 0},
        {"CR LF line ends", "tolvane-stylus-recording 1\r\n" + kReading + "\r\n", "", 1},
        {"no line end at the end", kHeader + kReading + "\n" + kReading, "", 2},
        {"largest coordinates", kHeader + at(limit, "-" + limit, limit) + "\n", "", 1},
        {"a turn written to 9 digits",
         kHeader + "1 0 0 0 0.866025404 -0.5 0 0.5 0.866025404 0 0 0 1 1 1\n", "", 1},
        {"all-zero rotation", kHeader + "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n", notRotation, 0},
        {"a scaled rotation", kHeader + "1 0 0 0 2 0 0 0 2 0 0 0 2 0 0\n", notRotation, 0},
        {"entries beyond any", kHeader + "1 0 0 0 1e300 0 0 0 -1e300 0 0 0 1 1 1\n", notRotation,
         0},
        {"a mirror", kHeader + "1 0 0 0 1 0 0 0 1 0 0 0 -1 0 0\n", notRotation, 0},
        {"off by more than the tolerance", kHeader + "1 0 0 0 1 0.00001 0 0 1 0 0 0 1 0 0\n",
         notRotation, 0},
        {"x beyond it", kHeader + at(over, "0", "0") + "\n", "rec.txt:2: number 2" + tooLarge, 0},
        {"y beyond it", kHeader + at("0", "-" + over, "0") + "\n", "rec.txt:2: number 3" + tooLarge,
         0},
        {"z beyond it", kHeader + at("0", "0", "1e40") + "\n", "rec.txt:2: number 4" + tooLarge, 0},
        {"long word quoted short", kHeader + at(word, "0", "0") + "\n",
         "rec.txt:2: \"" + word.substr(0, 77) + "...\" is not a number", 0},
        {"control bytes quoted as ?", kHeader + at(std::string("1\0\033", 3), "0", "0") + "\n",
         "rec.txt:2: \"1??\" is not a number", 0},
        // A lone 0x9b, the C1 control U+009B in UTF-8 and a byte of no UTF-8; an e acute stays.
        {"C1 controls and stray bytes quoted as ?",
         kHeader +
             at("1\x9b"
                "[2J\xc2\x9b\xff\xc3\xa9",
                "0", "0") +
             "\n",
         "rec.txt:2: \"1?[2J???\xc3\xa9\" is not a number", 0},
        {"cut before a character it would split",
         kHeader + at(std::string(76, 'w') + "\xc3\xa9" + word, "0", "0") + "\n",
         "rec.txt:2: \"" + std::string(76, 'w') + "...\" is not a number", 0},
        {"long version quoted short", "tolvane-stylus-recording " + word + "\n",
         "rec.txt:1: format version \"" + word.substr(0, 77) +
             "...\" is not one this program reads (it reads 1)",
         0},
        {"empty file", "",
         "rec.txt:1: not a stylus recording (the first line must be \"tolvane-stylus-recording "
         "1\")",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Checked r = check(c.content);
        EXPECT_EQ(r.ok, c.error.empty());
        EXPECT_EQ(r.error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(r.counts.readings[0], c.stylus1);
        }
    }
}

class StylusReplayTest : public test::HapticSceneTest {
  protected:
    // Writes `content` as a recording file and attaches it as both styluses' replay.
    bool attach(const std::string& content, std::string& error) {
        // When the file cannot be written the replay is not attached and `error` stays as it was.
        return dir_.write("rec.txt", content) &&
               attachReplay(dir_.path() + "/rec.txt", names_, error);
    }
    const char* const names_[2] = {kDevice1Name, kDevice2Name};
    test::TempDir dir_;
};

TEST_F(StylusReplayTest, LargestCoordinateGivesFiniteTargetsThroughTheWorkspaceFit) {
    std::string error;
    ASSERT_TRUE(attach(kHeader + at("-3e39", "3e39", "-3e39") + "\n", error)) << error;
    ASSERT_EQ(startHaptics(), 1);
    scene.hapticsActive = 1;
    reshape(800, 600); // fits the workspaces: 3/28 cm a millimetre
    scene.continuousTracking = 1;
    display();
    for (const Vec3f& t : {scene.arm1Target, scene.arm2Target}) {
        EXPECT_TRUE(std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z));
        // 3e39 mm * 3/28 is about 3.21e38 cm, just under the largest float of about 3.40e38, so
        // the bound on a coordinate leaves the target finite.
        EXPECT_GT(std::fabs(t.x), 3e38f); // the coordinate was carried, not clipped
    }
    for (int j = 0; j < 7; ++j) {
        EXPECT_TRUE(std::isfinite(scene.arm1Angles[j])) << j;
    }
}

TEST_F(StylusReplayTest, EachStylusPlaysItsOwnReadingsOnePerFrameThenHoldsTheLast) {
    std::string error;
    // Stylus 2's single reading stands between stylus 1's first and second, so the replay has to
    // sort by stylus number and not by position in the file.
    ASSERT_TRUE(attach(kHeader + at("1", "0", "0") + "\n" + "2 10 0 0 1 0 0 0 1 0 0 0 1 0 1\n" +
                           at("2", "0", "0") + "\n" + at("3", "0", "0") + "\n",
                       error))
        << error;
    HlContext contexts[2];
    for (int i = 0; i < 2; ++i) {
        contexts[i] = hlCreateContext(hdInitDevice(names_[i]));
    }
    // A row a frame, a column a stylus. Stylus 1 runs out after 3 and repeats it in the fourth
    // frame; stylus 2 holds 10 from the first.
    const double expected[4][2] = {{1, 10}, {2, 10}, {3, 10}, {3, 10}};
    for (const auto& frame : expected) {
        for (int i = 0; i < 2; ++i) {
            // The frame and the position query act on the current context, so each stylus's must
            // be made current before its frame begins.
            hlMakeCurrent(contexts[i]);
            hlBeginFrame();
            double p[3] = {0, 0, 0};
            hlGetDoublev(HL_DEVICE_POSITION, p); // the identity touch-workspace matrix
            EXPECT_EQ(p[0], frame[i]) << "stylus " << i + 1;
            hlEndFrame();
        }
    }
    hlMakeCurrent(0);
}

TEST_F(StylusReplayTest, ACheckReadsTheFileAsItWasWhenItBeganWhileAWriterAppends) {
    // Lines of 32 bytes, 128 to a page of 4096: the file grows a page at a time, so whatever size
    // the check finds ends with a whole line. 32 pages of stylus 1 (the format's line first),
    // then a writer appends pages of stylus 2, a MiB at a time, far faster than a check reads
    // them, from before the check begins until it is over or 16 MiB are appended.
    auto line = [](const std::string& text) {
        return text + std::string(31 - text.size(), ' ') + "\n";
    };
    std::string start = line("tolvane-stylus-recording 1");
    for (int i = 1; i < 32 * 128; ++i) {
        start += line(kReading);
    }
    std::string chunk;
    for (int i = 0; i < 256 * 128; ++i) { // 1 MiB
        chunk += line("2 0 0 0 1 0 0 0 1 0 0 0 1 0 0");
    }
    constexpr long kMostChunks = 16;
    // One check against the writer: whether it stopped short of what the writer had appended
    // by the time it ended. A check that follows the writer reads to its end every time; one
    // that keeps to the size it began with stops short unless the writer, starved of the
    // processor, appended nothing while it ran, so a few tries tell the two apart.
    auto stoppedShort = [&](const std::string& name) {
        EXPECT_TRUE(dir_.write(name, start));
        const std::string path = dir_.path() + "/" + name;
        const int appender = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        EXPECT_GE(appender, 0);
        std::atomic<bool> checked{false};
        std::atomic<long> appended{0}; // chunks
        std::thread writer([&] {
            while (!checked && appended < kMostChunks &&
                   write(appender, chunk.data(), chunk.size()) == ssize_t(chunk.size())) {
                ++appended;
            }
        });
        while (appended == 0) { // the file grows from before the check on
            std::this_thread::yield();
        }
        CheckedRecording recording;
        std::string error;
        const bool ok = openRecording(path, recording, error);
        checked = true;
        writer.join();
        close(appender);
        EXPECT_TRUE(ok) << error;
        EXPECT_EQ(recording.counts.readings[0], 32 * 128 - 1);
        // What was there when it began, page by page, and never more than the writer appended.
        EXPECT_EQ(recording.counts.readings[1] % 128, 0);
        EXPECT_LE(recording.counts.readings[1], appended * 256 * 128);
        EXPECT_EQ(recording.counts.bytes, 32 * 4096 + recording.counts.readings[1] * 32);
        return recording.counts.readings[1] < appended * 256 * 128;
    };
    bool shortOfTheEnd = false;
    for (int attempt = 0; attempt < 5 && !shortOfTheEnd && !HasFailure(); ++attempt) {
        shortOfTheEnd = stoppedShort("rec" + std::to_string(attempt) + ".txt");
    }
    EXPECT_TRUE(shortOfTheEnd) << "the check followed the writer to its end";
}

} // namespace
