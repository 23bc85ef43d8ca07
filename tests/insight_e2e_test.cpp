// SPDX-License-Identifier: Apache-2.0
// Tolvane Studio's insight panel end to end: the real executable on the X display driven by real
// key and mouse events (xdotool). A reach slice computed between frames while the window answers
// and a click on one of its cells; F12's picture against a capture of the window; a scripted
// session recorded from the panel, replayed and sought to a reading, against the live run, and
// the picture sequence of the replay playing on; a seek held on the slider after the replay's
// file was cut under it, refused once.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/studio_test.hpp"
#include "tests/support/viewer_process.hpp"
#include "tests/support/wait_until.hpp"
#include "tools/window_capture.hpp"

using namespace tolvane::test;

namespace {

// The insight panel's foot below the Reach tab's legend, where the tab's last message shows.
struct FootArea {
    int x0, y0, x1, y1;
};
constexpr FootArea kTabFoot{1290, 578, 1675, 660};

// Pixels of white text (every channel above 200) inside `a`.
int brightPixels(const tolvane::capture::WindowImage& image, const FootArea& a) {
    int n = 0;
    for (int y = a.y0; y < std::min(a.y1, image.height); ++y) {
        for (int x = a.x0; x < std::min(a.x1, image.width); ++x) {
            const unsigned p = image.pixel(x, y);
            n += ((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) > 200 && (p & 0xFF) > 200 ? 1 : 0;
        }
    }
    return n;
}

// The studio's 1680 x 800 window (pixels from the top left): the arms panel's arm 1 S1 slider,
// the 3-D view (400 to 1280 across, 610 high) and the insight panel on the right.
constexpr int kSliderCentre = 166, kArm1JointY = 100;
constexpr int kViewLeft = 400, kViewWidth = 880, kViewHeight = 610;
constexpr int kTabsY = 60, kReachTabX = 1364, kStylusTabX = 1422, kReplayTabX = 1484;
constexpr int kShowSliceX = 1297, kShowSliceY = 82; // Reach: "Show where the arm reaches"
constexpr int kHorizontalY = 128; // Reach: "Horizontal, at the target's height", below it
constexpr int kGrid64X = 1430, kGrid1024X = 1631, kGridY = 197; // Reach: grid buttons
constexpr int kMapCentreX = 1388, kMapCentreY = 352; // Reach: the middle of the slice's map
constexpr int kSaveViewX = 1366, kSaveViewY = 36;    // "Save view as PNG (F12)"
constexpr int kSourceX = 1371, kAttachX = 1490, kDetachX = 1548; // Styluses: stylus 1's row
constexpr int kStylus1RowY = 167, kStylus2RowY = 280;
constexpr int kReplayItemX = 1329, kReplayItemY = 243; // the source list's "Replay file"
constexpr int kTrackingX = 1297, kTrackingY = 330;
constexpr int kRecordX = 1312, kRecordY = 376;
constexpr int kReadingSliderX = 1478, kReadingSliderY = 122; // Replay: the reading slider
constexpr int kReadingFieldX = 1634;                         // and the field right of it
constexpr int kPlayX = 1305, kPlayY = 100;                   // Replay: Play or Pause
constexpr int kSequenceX = 1297, kSequenceY = 166;           // Replay: save each frame

// A click at (x, y) once a frame has shown the pointer there (ImGui's tabs and buttons take a
// press where the last frame saw the pointer).
void click(ViewerProcess& studio, int x, int y) {
    studio.moveTo(x, y);
    ASSERT_TRUE(studio.waitUntilDrawn());
    runCommand("xdotool click 1");
}

// The angle lines of the --angles file: the frame number, then both arms' 14 angles as text.
std::vector<std::string> angleLines(const ViewerProcess& studio) {
    return readLines(studio.workDir() + "/angles.txt");
}

// The angles of an angle line, without its frame number.
std::string anglesOf(const std::string& line) {
    const size_t space = line.find(' ');
    return space == std::string::npos ? "" : line.substr(space + 1);
}

// The number after `text` in the first line of `out` holding it; -1 when there is none.
long numberAfter(const std::string& out, const std::string& text) {
    const size_t at = out.find(text);
    return at == std::string::npos ? -1 : std::strtol(out.c_str() + at + text.size(), nullptr, 10);
}

class InsightE2E : public StudioTest {};

TEST_F(InsightE2E, TheWindowAnswersWhileASliceComputesAndACellClickSetsTheTarget) {
    start();
    click(studio(), kReachTabX, kTabsY);
    click(studio(), kGrid1024X, kGridY);
    click(studio(), kShowSliceX, kShowSliceY); // a million cells: many seconds of frames
    ASSERT_TRUE(studio().waitUntilDrawn());
    studio().moveTo(kSliderCentre, kArm1JointY);
    studio().mouseDown(1);
    studio().moveTo(kSliderCentre + 30, kArm1JointY);
    studio().moveTo(kSliderCentre + 60, kArm1JointY);
    studio().mouseUp(1);
    ASSERT_TRUE(waitFor([&] {
        const std::vector<std::string> lines = angleLines(studio());
        return !lines.empty() && anglesOf(lines.back()).rfind("0 ", 0) != 0;
    })) << "arm 1's S1 did not move while the slice was computing";
    EXPECT_EQ(studio().output().find("Reach slice of arm 1"), std::string::npos)
        << "the slice had been computed already";

    // A horizontal 64 x 64 slice seen from the top; a click at the view's centre (the orbit's
    // centre, at the arm's reach) picks a cell, and a solve toward its centre takes the cell's
    // passes.
    click(studio(), kReachTabX, kTabsY);
    click(studio(), kShowSliceX, kHorizontalY);
    click(studio(), kGrid64X, kGridY);
    ASSERT_TRUE(studio().waitForOutput("Reach slice of arm 1: 64 x 64 cells"));
    // A click on the view's empty top left gives it the keys back from the panel.
    studio().moveTo(kViewLeft + 100, 100);
    runCommand("xdotool click 1");
    studio().moveTo(kViewLeft + kViewWidth / 2, kViewHeight / 2);
    studio().key("t");
    ASSERT_TRUE(studio().waitUntilDrawn());
    runCommand("xdotool click 1");
    ASSERT_TRUE(studio().waitForOutput("Target 1 set to slice cell ("));
    const std::string out = studio().output();
    const long passes = numberAfter(out, ": reached in ");
    ASSERT_GE(passes, 0) << "the cell under the centre is not one the arm reaches:\n" << out;
    studio().key("at");
    ASSERT_TRUE(studio().waitForOutput("CCD Algorithm - Solved in ", 120, 2));
    EXPECT_EQ(numberAfter(studio().output(), "Arm 1:\nCCD Algorithm - Solved in "), passes);

    // The map in the tab: its middle is the cell at the base's axis, at the target's height.
    const size_t before = studio().output().size();
    const int footBefore =
        brightPixels(tolvane::capture::captureWindow(studio().window()), kTabFoot);
    click(studio(), kMapCentreX, kMapCentreY);
    ASSERT_TRUE(studio().waitForOutput("Target 1 set to slice cell (", 60, 2));
    ASSERT_TRUE(studio().waitUntilDrawn());
    // The tab's own message shows at its foot, below the legend (the view's click printed none
    // there).
    EXPECT_EQ(footBefore, 0);
    EXPECT_GT(brightPixels(tolvane::capture::captureWindow(studio().window()), kTabFoot), 100);
    double x = NAN, y = NAN, z = NAN;
    const std::string picked = studio().output().substr(before);
    const size_t at = picked.find(" at (");
    ASSERT_NE(at, std::string::npos) << picked;
    std::sscanf(picked.c_str() + at, " at (%lf, %lf, %lf)", &x, &y, &z);
    EXPECT_LT(std::fabs(x), 200.0 / 64 * 1.5) << picked; // within a cell and a half of the axis
    EXPECT_LT(std::fabs(y), 200.0 / 64 * 1.5) << picked;
    EXPECT_EQ(z, 50.0) << picked; // the plane's height, the target's
}

TEST_F(InsightE2E, ASavedViewIsAtItsPixelSizeAsTheWindowShowsIt) {
    start();
    studio().moveTo(kViewLeft + 300, 300);
    // The button, not F12: a key's release comes after the picture is taken, and the frame that
    // input owes would show another frame time in the overlay; a click ends with its release.
    click(studio(), kSaveViewX, kSaveViewY);
    ASSERT_TRUE(studio().waitForOutput("View saved to tolvane-view-001.png (880 x 610 pixels)"));
    // No input since: the frame saved is the one the window goes on showing.
    const tolvane::capture::WindowImage window = tolvane::capture::captureWindow(studio().window());
    ASSERT_GE(window.width, kViewLeft + kViewWidth);
    int width = 0, height = 0, channels = 0;
    const std::string path = studio().workDir() + "/tolvane-view-001.png";
    unsigned char* png = stbi_load(path.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(png, nullptr) << stbi_failure_reason();
    ASSERT_EQ(width, kViewWidth);
    ASSERT_EQ(height, kViewHeight);
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = png + 3 * (y * width + x);
            const unsigned rgb = unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
            differing += rgb != window.pixel(kViewLeft + x, y) ? 1 : 0;
        }
    }
    stbi_image_free(png);
    EXPECT_EQ(differing, 0);

    studio().key("F12"); // and so does F12: the next free name
    ASSERT_TRUE(studio().waitForOutput("View saved to tolvane-view-002.png (880 x 610 pixels)"));
}

// A scripted session recorded from the panel and replayed: at reading 50 the arms stand exactly
// where the live session had them when it read reading 50; played on, the sequence saves a
// picture of the view a frame.
TEST_F(InsightE2E, AReplaySoughtToAReadingGivesTheLiveSessionsAnglesBitForBit) {
    start();
    click(studio(), kStylusTabX, kTabsY);
    click(studio(), kAttachX, kStylus1RowY);
    ASSERT_TRUE(studio().waitForOutput("Styluses 1 and 2: scripted attached"));
    click(studio(), kTrackingX, kTrackingY);
    click(studio(), kRecordX, kRecordY);
    ASSERT_TRUE(studio().waitForOutput("Recording into tolvane-recording.txt from frame "));
    const long first = numberAfter(studio().output(), " from frame ");
    ASSERT_GT(first, 0);
    ASSERT_TRUE(waitFor([&] { return long(angleLines(studio()).size()) >= first + 120; }));
    click(studio(), kRecordX, kRecordY); // now "Stop recording"
    ASSERT_TRUE(studio().waitForOutput("Recording stopped: tolvane-recording.txt, "));
    EXPECT_GE(numberAfter(studio().output(), "tolvane-recording.txt, "), 200); // both styluses
    click(studio(), kDetachX, kStylus2RowY);
    click(studio(), kDetachX, kStylus1RowY);
    ASSERT_TRUE(studio().waitForOutput("Stylus 1 detached"));
    const std::vector<std::string> live = angleLines(studio());
    const long liveAt50 = first + 49;
    ASSERT_GT(long(live.size()), liveAt50);
    ASSERT_EQ(numberAfter(live[size_t(liveAt50 - 1)], ""), liveAt50);

    click(studio(), kSourceX, kStylus1RowY);
    click(studio(), kReplayItemX, kReplayItemY);
    click(studio(), kAttachX, kStylus1RowY);
    ASSERT_TRUE(studio().waitForOutput("Styluses 1 and 2: replay:tolvane-recording.txt attached"))
        << studio().output();
    click(studio(), kReplayTabX, kTabsY);
    click(studio(), kReadingFieldX, kReadingSliderY); // the field: a click selects its number
    // The digits typed move nothing until Enter.
    ASSERT_TRUE(drawnAfter([&] { studio().type("50"); }));
    ASSERT_TRUE(drawnAfter([] {}));
    EXPECT_EQ(count(studio().output(), "Replay at reading "), 0u) << studio().output();
    studio().key("Return");
    ASSERT_TRUE(studio().waitForOutput("Replay at reading 50 of ")) << studio().output();
    // Paused at reading 50: every frame from the next on shows its pose.
    const size_t seen = angleLines(studio()).size();
    ASSERT_TRUE(waitFor([&] { return angleLines(studio()).size() >= seen + 3; }));
    EXPECT_EQ(anglesOf(angleLines(studio()).back()), anglesOf(live[size_t(liveAt50 - 1)]));

    // The picture sequence while it plays on: one PNG of the view a frame, numbered from 1.
    click(studio(), kSequenceX, kSequenceY);
    click(studio(), kPlayX, kPlayY);
    const std::string third = studio().workDir() + "/tolvane-frame-000003.png";
    ASSERT_TRUE(waitFor([&] { return access(third.c_str(), F_OK) == 0; }));
    click(studio(), kSequenceX, kSequenceY);
    ASSERT_TRUE(studio().waitForOutput("Sequence stopped: ")) << studio().output();
    const long pictures = numberAfter(studio().output(), "Sequence stopped: ");
    ASSERT_GE(pictures, 3);
    for (long k = 1; k <= pictures + 1; ++k) {
        char name[64];
        std::snprintf(name, sizeof name, "/tolvane-frame-%06ld.png", k);
        int width = 0, height = 0, channels = 0;
        const bool read =
            stbi_info((studio().workDir() + name).c_str(), &width, &height, &channels) == 1;
        EXPECT_EQ(read, k <= pictures) << name;
        if (read) {
            EXPECT_EQ(width, kViewWidth) << name;
            EXPECT_EQ(height, kViewHeight) << name;
        }
    }
}

// A replay at 1x plays the recording's 60 readings a second, whatever the frame rate: its 120
// readings after the first take 2 s, within a frame (and the test's reading of the log). A number
// typed in the reading field seeks once, on Enter, never at each digit.
TEST_F(InsightE2E, AReplayAt1xPlaysSixtyReadingsASecondAndItsFieldSeeksOnEnter) {
    TempDir dir;
    std::string text = "tolvane-stylus-recording 1\n";
    for (int k = 1; k <= 121; ++k) {
        text += "1 " + std::to_string(k) + " 0 0 1 0 0 0 1 0 0 0 1 0 0\n";
    }
    ASSERT_TRUE(dir.write("rec.txt", text));
    start({"--styluses", "replay:" + dir.path() + "/rec.txt"});
    const std::string ended = "Replay ended at reading 121 of 121 (0:02.000)\n";
    ASSERT_TRUE(studio().waitForOutput(ended)) << studio().output(); // played from the start
    click(studio(), kReplayTabX, kTabsY);
    studio().moveTo(kPlayX, kPlayY); // Play, at the end: from reading 1 again
    ASSERT_TRUE(studio().waitUntilDrawn());
    // Not waited for: xdotool ends well after its click is handled, and the log is read at once.
    runCommand("xdotool click 1 >/dev/null 2>&1 &");
    // Both lines are printed by the studio at the frame they tell of, and both are read alike.
    ASSERT_TRUE(studio().waitForOutput("Replay playing from reading 1 of 121 (0:00.000)\n"));
    const auto played = std::chrono::steady_clock::now();
    const size_t framesBefore = angleLines(studio()).size();
    ASSERT_TRUE(studio().waitForOutput(ended, 60, 2)) << studio().output();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - played).count();
    const double frames = double(angleLines(studio()).size() - framesBefore);
    ASSERT_GT(frames, 0);
    const double frame = seconds / frames;
    // The end shows at the first frame on or after it. The log is read every 10 ms, later on a
    // loaded machine: a tenth of a second (6 readings) is left for the reading of the two lines,
    // while a reading a frame would have taken 120 frames, half a second at 240 frames a second.
    EXPECT_GE(seconds, 2.0 - 0.1) << frames << " frames";
    EXPECT_LE(seconds, 2.0 + frame + 0.1) << frames << " frames";

    click(studio(), kReadingFieldX, kReadingSliderY);
    ASSERT_TRUE(drawnAfter([&] { studio().type("9876543"); }));
    ASSERT_TRUE(drawnAfter([] {}));
    EXPECT_EQ(count(studio().output(), "Replay "), 3u) << "a digit sought: " << studio().output();
    studio().key("Return");
    ASSERT_TRUE(studio().waitForOutput("Replay not moved: ")) << studio().output();
    click(studio(), kReadingFieldX, kReadingSliderY);
    ASSERT_TRUE(drawnAfter([&] { studio().type("61"); }));
    studio().key("Return");
    ASSERT_TRUE(studio().waitForOutput("Replay at reading 61 of 121 (1.000 s)"));
    ASSERT_TRUE(drawnAfter([] {}));
    const std::string out = studio().output();
    EXPECT_EQ(count(out, "Replay not moved: " + dir.path() +
                             "/rec.txt: no reading 9876543 (it holds readings 1 to 121)\n"),
              1u)
        << out;
    EXPECT_EQ(count(out, "Replay at reading "), 1u) << out;
}

// A replay whose file is cut while it plays: its stylus holds still, and a seek held on the
// slider is refused, once, instead of saying it moved.
TEST_F(InsightE2E, ASeekAfterTheReplayFailedIsRefusedOnce) {
    start();
    std::string text = "tolvane-stylus-recording 1\n";
    for (int k = 1; k <= 3000; ++k) {
        text += "1 " + std::to_string(k) + " 0 0 1 0 0 0 1 0 0 0 1 0 0\n";
    }
    const std::string path = studio().workDir() + "/tolvane-recording.txt";
    {
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
        ASSERT_EQ(std::fclose(f), 0);
    }
    click(studio(), kStylusTabX, kTabsY);
    click(studio(), kSourceX, kStylus1RowY);
    click(studio(), kReplayItemX, kReplayItemY);
    click(studio(), kAttachX, kStylus1RowY);
    ASSERT_TRUE(studio().waitForOutput("Stylus 1: replay:tolvane-recording.txt attached"))
        << studio().output();
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    ASSERT_TRUE(waitFor([&] {
        return studio().errorOutput().find("stylus 1 holds still from here") != std::string::npos;
    })) << studio().errorOutput();
    click(studio(), kReplayTabX, kTabsY);
    studio().moveTo(kReadingSliderX - 100, kReadingSliderY);
    ASSERT_TRUE(studio().waitUntilDrawn());
    studio().mouseDown(1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(studio().waitUntilDrawn()); // frames with the slider held there
    }
    studio().mouseUp(1);
    ASSERT_TRUE(studio().waitUntilDrawn());
    const std::string out = studio().output();
    EXPECT_EQ(count(out, "Replay not moved: "), 1u) << out;
    EXPECT_EQ(count(out, "holds still since the file changed under the replay"), 1u) << out;
    EXPECT_EQ(count(out, "Replay at reading "), 0u) << out;
}

} // namespace
