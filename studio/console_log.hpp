// SPDX-License-Identifier: Apache-2.0
// The studio's log: everything printed on standard output (the solver reports, the transform
// printouts, the angle lines) still reaches standard output as it is printed, and is also kept,
// the most recent part, for the log panel.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace tolvane::studio {

// Most bytes of output kept; older whole lines are let go first.
constexpr std::size_t kLogCapacity = 256 * 1024;

// The kept text, the stream standard output was before the tee, and what the panel followed.
class ConsoleLog {
  public:
    ConsoleLog() = default;
    ConsoleLog(const ConsoleLog&) = delete;
    ConsoleLog& operator=(const ConsoleLog&) = delete;
    // Puts standard output back as it was, should it still be teed into this log.
    ~ConsoleLog();

    // Replaces stdout by a line-buffered stream that writes through the stream stdout was (each
    // write flushed) and keeps a copy here; false when the stream cannot be made (stdout is left
    // as it was).
    bool teeStandardOutput();
    // Flushes the tee and puts back the stream stdout was before it; nothing when not teed.
    void restoreStandardOutput();

    // How many times the kept text has changed (so the panel knows when to follow the end).
    unsigned long version() const { return version_; }
    // The kept text.
    const std::string& text() const { return kept_; }
    // Adds `text` to the kept copy only (not to standard output).
    void keep(const char* text, std::size_t length);
    // Empties the kept copy.
    void clear();

    // Takes the panel's note of a new version: true for the frames (two) that still scroll to
    // the end since the text last changed.
    bool followEnd();

  private:
    // The tee's write: into the kept copy, then to the console stream, flushed.
    static ssize_t writeBoth(void* log, const char* buffer, size_t size);

    std::string kept_;
    unsigned long version_ = 0; // counts the changes of `kept_`
    // The stream standard output was before the tee: the process's console stream, which waits
    // for a stalled reader as the viewer's console does (app/console.hpp).
    std::FILE* console_ = nullptr;
    std::FILE* tee_ = nullptr; // the stream stdout is while teed
    unsigned long shown_ = 0;  // the version the panel last followed to its end
    int follow_ = 0;           // frames the panel still scrolls to the end
};

// Draws the log panel (an ImGui window) at (x, y), width x height pixels, or only its title bar
// along the bottom of that box while it is folded; `open` follows its title bar's arrow.
void drawLogPanel(ConsoleLog& log, float x, float y, float width, float height, bool& open);

} // namespace tolvane::studio
