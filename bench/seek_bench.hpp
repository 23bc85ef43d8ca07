// SPDX-License-Identifier: Apache-2.0
// Seeks in a replay against its length: random seeks in a short and a long recording, each in a
// fresh process, timed one by one, with the process's peak memory.
#pragma once

#include <string>

namespace tolvane::bench {

// What the seeks in one recording cost; -1 where they failed.
struct SeekFigures {
    long peakKiB = -1;    // peak resident memory of the process, check and seeks included
    double medianUs = -1; // median seek
    double maxUs = -1;    // slowest seek
    long readings = 0;    // the timeline's readings (frames of the session)
};

// Seeks `seeks` times to random readings (a fixed seed) of the recording at `path` in a child
// process started from `self` (this benchmark's executable).
SeekFigures measureSeeks(const char* self, const std::string& path, long seeks);

// The child's side: checks and attaches the recording at `path` as two simulated styluses, runs
// one haptic frame, then `seeks` random seeks, each followed by a haptic frame that reads the
// styluses there; prints the peak memory (KiB), the timeline's readings and the median and
// longest seek (us). Returns the exit code.
int seekAndPrint(const char* path, long seeks);

} // namespace tolvane::bench
