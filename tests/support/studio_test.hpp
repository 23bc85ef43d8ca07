// SPDX-License-Identifier: Apache-2.0
// The fixture of the studio's end-to-end cases: the studio started in the case's work folder on
// its display, its drawn frames' angles written to angles.txt there, and the window found and
// drawn before the case goes on.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/text_file.hpp"
#include "tests/support/viewer_process.hpp"
#include "tests/support/wait_until.hpp"

namespace tolvane::test {

// The studio's window title.
inline const char* const kStudioTitle = "Tolvane Studio";

// A left-button drag from (x0, y0) to (x1, y1) of the window, through the midpoint.
inline void drag(ViewerProcess& studio, int x0, int y0, int x1, int y1) {
    studio.moveTo(x0, y0);
    studio.mouseDown(1);
    studio.moveTo((x0 + x1) / 2, (y0 + y1) / 2);
    studio.moveTo(x1, y1);
    studio.mouseUp(1);
}

// A case that drives one studio.
class StudioTest : public ::testing::Test {
  protected:
    // Starts the studio with `--angles angles.txt` and `extra`; returns once its window is drawn.
    void start(const std::vector<std::string>& extra = {}) {
        ViewerLaunch launch;
        launch.args = {"--angles", "angles.txt"};
        launch.args.insert(launch.args.end(), extra.begin(), extra.end());
        studio_ = std::make_unique<ViewerProcess>(TOLVANE_STUDIO, std::move(launch));
        ASSERT_NE(studio_->waitForWindow(kStudioTitle), 0UL);
        ASSERT_TRUE(studio_->waitUntilDrawn());
    }
    // The studio started by start().
    ViewerProcess& studio() { return *studio_; }
    // Sends what `send` sends and waits until a frame is drawn after it (angles.txt has a line
    // more): for input while a field is edited, where the view's probe key would be typed.
    template <typename Send> bool drawnAfter(Send send) {
        const std::string angles = studio_->workDir() + "/angles.txt";
        const size_t before = readLines(angles).size();
        send();
        return waitFor([&] { return readLines(angles).size() > before; });
    }

    // Frames drawn so far: a line of the angles file each.
    size_t framesDrawn() const { return readLines(studio_->workDir() + "/angles.txt").size(); }
    // Whether a whole second passes with no frame drawn, in one of ten tries (a redraw that
    // never stops, or one that comes back now and then, fails every one).
    bool quietForASecond() const {
        for (int attempt = 0; attempt < 10; ++attempt) {
            const size_t before = framesDrawn();
            std::this_thread::sleep_for(std::chrono::seconds(1)); // the absence of frames is timed
            if (framesDrawn() == before) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<ViewerProcess> studio_;
};

} // namespace tolvane::test
