// SPDX-License-Identifier: Apache-2.0
// The studio's log: everything printed on standard output (the solver reports, the transform
// printouts, the angle lines) still reaches standard output as it is printed, and is also kept,
// the most recent part, for the log panel.
#pragma once

#include <cstddef>

namespace tolvane::studio {

// Most bytes of output kept; older whole lines are let go first.
constexpr std::size_t kLogCapacity = 256 * 1024;

// Replaces stdout by a line-buffered stream that writes through the stream stdout was (each
// write flushed) and keeps a copy; false when the stream cannot be made (stdout is left as it
// was).
bool teeStandardOutput();

// How many times the kept text has changed (so the panel knows when to follow the end).
unsigned long logVersion();
// Adds `text` to the kept copy only (not to standard output).
void keepInLog(const char* text, std::size_t length);
// Empties the kept copy.
void clearLog();

// Draws the log panel (an ImGui window) at (x, y), width x height pixels.
void drawLogPanel(float x, float y, float width, float height);

} // namespace tolvane::studio
