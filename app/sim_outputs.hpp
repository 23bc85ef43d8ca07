// SPDX-License-Identifier: Apache-2.0
// The demonstration viewer's output files and run limits: the stylus recording (--record), the
// joint angles of every drawn frame (--angles) and the device-library calls (--call-log), and the
// frame and time limits (--frames, --seconds).
//
// All three files are opened at start-up, before the window; two options naming one file, or an
// output naming a replayed recording, are refused before any is opened. A name that is a
// symbolic link to a missing file makes that file, as a shell's redirection does; a FIFO is
// opened without waiting and refused when no process has it open for reading. Every write is of
// whole lines and is checked, and so is the final close: the first failure of a file prints one
// line naming it and the reason, the file is written no further (what it holds ends with a whole
// line), the viewer runs on, and the process ends with status 1 where it would have ended with 0.
//
// A write to a pipe, FIFO or terminal whose reader stops reading waits for it, holding the
// viewer, for at most kReaderStallMilliseconds without progress; then it fails as above ("its
// reader took nothing for 2 s"). A quit signal ends such a wait at once: that line is not
// written, the file is written no further and the exit path is taken. Lines go to a pipe or a
// FIFO in writes of whole lines of at most PIPE_BUF bytes, which a pipe takes whole or not at
// all, so its reader never gets part of a line.
#pragma once

#include <string>
#include <vector>

namespace tolvane {

// The output files that the command line names; an empty path: none.
struct OutputPaths {
    std::string record;
    std::string angles;
    std::string callLog;
};

// Names the executable at the start of every message below ("tolvane-sim" unless set).
void setOutputsProgram(const char* name);

// How long a write waits for a reader that takes nothing, milliseconds.
inline constexpr int kReaderStallMilliseconds = 2000;

// Refuses clashes (two outputs on one file; an output on one of `replayed`, the recordings being
// replayed), then opens every named file, starts the recording of the attached devices named in
// `names` (stylus 1 first) and registers the exit handler that writes the call log and closes the
// files. Must run before the viewer, after the styluses are attached. Returns -1 to go on, or 2
// after printing one line on standard error.
int openOutputs(const OutputPaths& paths, const std::vector<std::string>& replayed,
                const char* const names[2]);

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
