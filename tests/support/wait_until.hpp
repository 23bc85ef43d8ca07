// SPDX-License-Identifier: Apache-2.0
// Waiting on a condition in the tests: what a case waits for is a state it can see (a file's
// lines, a window property, a process's output), polled, never a fixed sleep.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace tolvane::test {

// Polls `done` every 20 ms until it holds (true) or `seconds` pass (false).
inline bool waitFor(const std::function<bool()>& done, double seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

} // namespace tolvane::test
