// SPDX-License-Identifier: Apache-2.0
// The real message box on the X display: it shows its text without a title, stays up until OK
// is pressed, and the presenter layer can replace it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "haptics/message_box.hpp"
#include "tests/support/viewer_process.hpp"

using namespace tolvane;
using namespace tolvane::test;

namespace {

unsigned long waitForBox(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string id = runCommand(
            "xdotool search --onlyvisible --classname '^tolvane-message$' 2>/dev/null | head -n 1");
        if (!id.empty()) {
            return std::stoul(id);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

bool waitFor(const std::atomic<bool>& flag, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!flag && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return flag;
}

int darkPixels(const WindowImage& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y) {
        for (int x = 0; x < img.width; ++x) {
            n += img.pixel(x, y) == 0x000000 ? 1 : 0;
        }
    }
    return n;
}

TEST(MessageBoxE2E, ShowsTheTextUntilOkIsPressed) {
    // Shared with the box's thread, which is left behind if the box cannot be closed at all.
    const auto closed = std::make_shared<std::atomic<bool>>(false);
    std::thread box([closed] {
        showXMessageBox("ERROR bad spring effect");
        *closed = true;
    });
    const unsigned long w = waitForBox(60);
    ASSERT_NE(w, 0UL);
    EXPECT_EQ(runCommand("xdotool getwindowname " + std::to_string(w) + " 2>/dev/null"), "");
    const WindowGeometry g = windowGeometry(w);
    // Text and the button outline are drawn in black on white once the box is exposed.
    const WindowImage img =
        captureUntil(w, [](const WindowImage& now) { return darkPixels(now) > 100; });
    EXPECT_GT(darkPixels(img), 100);

    // A click beside the button leaves the box up.
    runCommand("xdotool mousemove --window " + std::to_string(w) + " 4 4 click 1");
    EXPECT_FALSE(waitFor(*closed, 0.5));

    // The OK button sits centred at the bottom.
    runCommand("xdotool mousemove --window " + std::to_string(w) + " " +
               std::to_string(g.width / 2) + " " + std::to_string(g.height - 30) + " click 1");
    EXPECT_TRUE(waitFor(*closed, 60));
    if (!*closed) {
        // Return also dismisses the box; if even that fails, the thread stays blocked in the
        // box's event loop and is left to the process's exit rather than hanging the test.
        runCommand("xdotool mousemove --window " + std::to_string(w) + " 4 4 key Return");
        if (!waitFor(*closed, 10)) {
            box.detach();
            return;
        }
    }
    box.join();
    EXPECT_EQ(waitForBox(0.3), 0UL);
}

std::string lastShown;
void remember(const char* text) {
    lastShown = text;
}

TEST(MessageBoxE2E, AnInstalledPresenterReplacesTheWindow) {
    setMessagePresenter(remember);
    showMessageBox("ERROR bad spring effect");
    setMessagePresenter(nullptr);
    EXPECT_EQ(lastShown, "ERROR bad spring effect");
    EXPECT_EQ(waitForBox(0.3), 0UL);
}

} // namespace
