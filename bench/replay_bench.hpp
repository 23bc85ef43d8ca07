// SPDX-License-Identifier: Apache-2.0
// Peak memory of a stylus replay against its length: a recording is checked whole and then
// played to its end, each in a fresh process, so that one peak does not hide the other; and
// random seeks in it, timed one by one, with the process's peak memory.
#pragma once

#include <string>
#include <vector>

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

// Peak resident memory of two replays, KiB; -1 where a replay failed.
struct ReplayPeaks {
    long shortKiB = -1;     // 100 readings
    long longKiB = -1;      // the long recording
    SeekFigures shortSeeks; // random seeks in the short recording
    SeekFigures longSeeks;  // and in the long one
};

// Writes a recording of 100 readings and one of `readings`, the two styluses taking turns, and
// replays each in a child process started from `self` (this benchmark's executable), then seeks
// `seeks` times in each, in a child process of its own.
ReplayPeaks measureReplayPeaks(const char* self, long readings, long seeks);

// One row of the benchmark's table: what it measures, Tolvane's figure and what it is set against
// (0: nothing), in `unit`.
struct TableRow {
    std::string label;
    double ours;
    double theirs;
    const char* unit;
};
// The slowest seek's goal, us.
inline constexpr double kSeekGoalUs = 50000;
// The rows of the replays for a long recording of `readings` readings: the peak memory of a
// replay and of the seeks against the short one's, the median seek against the short one's and
// the slowest against the goal.
std::vector<TableRow> replayRows(const ReplayPeaks& replay, long readings);
// The line of the goal of the slowest seek.
std::string seekGoalLabel(long readings);

// Runs the child of a replay row that argv names ("--replay-peak FILE N", "--seek-peak FILE N")
// and returns its exit code; -1 when argv names none.
int runReplayChild(int argc, char** argv);

// The child's side: checks and attaches the recording at `path` as two simulated styluses,
// plays `frames` frames of each and prints the peak resident memory (KiB). Returns the exit code.
int replayAndPrintPeak(const char* path, long frames);

} // namespace tolvane::bench
