// SPDX-License-Identifier: Apache-2.0
// The thread that serves one of the tests' stand-in devices or daemons, and the pipe that wakes
// it from its wait when the test is done with it.
#pragma once

#include <unistd.h>

#include <functional>
#include <thread>
#include <utility>

namespace tolvane::test {

class WakeableThread {
  public:
    WakeableThread() = default;
    // Stops the thread, as stop(), and closes the pipe.
    ~WakeableThread() {
        stop();
        for (int fd : wake_) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    WakeableThread(const WakeableThread&) = delete;
    WakeableThread& operator=(const WakeableThread&) = delete;

    // Makes the wake-up pipe; false when it cannot.
    bool open() { return ::pipe(wake_) == 0; }
    // The pipe's read end: the serving function polls it with its own descriptors and returns
    // once it is readable.
    int wakeFd() const { return wake_[0]; }
    // Runs `serve` on the thread.
    void start(std::function<void()> serve) { thread_ = std::thread(std::move(serve)); }
    // Wakes the thread and waits for it to end; when the pipe takes no byte, the thread is left
    // to run on its own. Nothing when no thread runs.
    void stop() {
        if (thread_.joinable()) {
            const char byte = 1;
            if (::write(wake_[1], &byte, 1) == 1) {
                thread_.join();
            } else {
                thread_.detach();
            }
        }
    }

  private:
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

} // namespace tolvane::test
