// SPDX-License-Identifier: Apache-2.0
// The demonstration viewer's output files and run limits: the stylus recording (--record), the
// joint angles of every drawn frame (--angles) and the device-library calls (--call-log), and the
// frame and time limits (--frames, --seconds).
//
// All three files are opened at start-up, before the window; two options naming one file, or an
// output naming the replayed recording, are refused before any is opened. Every write is of whole
// lines and is checked, and so is the final close: the first failure of a file prints one line
// naming it and the reason, the file is written no further (what it holds ends with a whole
// line), the viewer runs on, and the process ends with status 1 where it would have ended with 0.
#pragma once

#include <string>

namespace tolvane {

// The output files that the command line names; an empty path: none.
struct OutputPaths {
    std::string record;
    std::string angles;
    std::string callLog;
};

// Names the executable at the start of every message below ("tolvane-sim" unless set).
void setOutputsProgram(const char* name);

// Refuses clashes (two outputs on one file; an output on `replayed`, the recording being
// replayed, when it is not empty), then opens every named file, starts the recording of the
// attached devices named in `names` (stylus 1 first) and registers the exit handler that writes
// the call log and closes the files. Must run before the viewer, after the styluses are attached.
// Returns -1 to go on, or 2 after printing one line on standard error.
int openOutputs(const OutputPaths& paths, const std::string& replayed, const char* const names[2]);

// When the run ends by itself: after `frames` drawn frames (negative: no limit) or at the first
// frame `seconds` or more after start-up on the simulation's clock (negative: no limit).
struct RunLimits {
    long frames = -1;
    double seconds = -1.0;
};

// From now on every drawn frame is counted, writes its angle line when --angles was given (the
// frame number, then arm 1's and arm 2's seven angles in degrees) and takes the exit path once a
// limit is reached, after printing "tolvane-sim: N frames" on standard error; with a frame limit
// N exactly N lines are written.
void watchFrames(const RunLimits& limits);

} // namespace tolvane
