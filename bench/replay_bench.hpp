// SPDX-License-Identifier: Apache-2.0
// Peak memory of a stylus replay against its length: a recording is checked whole and then
// played to its end, each in a fresh process, so that one peak does not hide the other.
#pragma once

namespace tolvane::bench {

// Peak resident memory of two replays, KiB; -1 where a replay failed.
struct ReplayPeaks {
    long shortKiB = -1; // 100 readings
    long longKiB = -1;  // the long recording
};

// Writes a recording of 100 readings and one of `readings`, the two styluses taking turns, and
// replays each in a child process started from `self` (this benchmark's executable).
ReplayPeaks measureReplayPeaks(const char* self, long readings);

// The child's side: checks and attaches the recording at `path` as two simulated styluses,
// plays `frames` frames of each and prints the peak resident memory (KiB). Returns the exit code.
int replayAndPrintPeak(const char* path, long frames);

} // namespace tolvane::bench
