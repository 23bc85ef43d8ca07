// The real message box on the X display: it shows its text without a title, stays up until OK
// is pressed, and the presenter layer can replace it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
    std::atomic<bool> closed{false};
    std::thread box([&] {
        showXMessageBox("ERROR bad spring effect");
        closed = true;
    });
    const unsigned long w = waitForBox(10);
    ASSERT_NE(w, 0UL);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(runCommand("xdotool getwindowname " + std::to_string(w) + " 2>/dev/null"), "");
    const WindowGeometry g = windowGeometry(w);
    const WindowImage img = captureWindow(w);
    // Text and the button outline are drawn in black on white.
    EXPECT_GT(darkPixels(img), 100);

    // A click beside the button leaves the box up.
    runCommand("xdotool mousemove --window " + std::to_string(w) + " 4 4 click 1");
    EXPECT_FALSE(waitFor(closed, 0.5));

    // The OK button sits centred at the bottom.
    runCommand("xdotool mousemove --window " + std::to_string(w) + " " +
               std::to_string(g.width / 2) + " " + std::to_string(g.height - 30) + " click 1");
    EXPECT_TRUE(waitFor(closed, 5));
    if (!closed) {
        // Do not leave the thread behind: Return also dismisses the box.
        runCommand("xdotool mousemove --window " + std::to_string(w) + " 4 4 key Return");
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
