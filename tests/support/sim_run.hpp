// SPDX-License-Identifier: Apache-2.0
// Runs of the demonstration viewer from start to end, for tests of what it refuses, writes and
// how it ends.
#pragma once

#include <string>

namespace tolvane::test {

// `s` in single quotes for the shell (it holds no single quote).
std::string quoted(const std::string& s);

// How a run ended.
struct SimRun {
    int code = -1;   // exit code; 124 when it was still running after its time
    std::string err; // standard error, its last line end removed
};

// Runs tolvane-sim with `args` (already quoted for the shell) in `dir` to its end, with `display`
// as the X display (empty: the test's own), ended after `seconds` when it runs on. `setUp` is a
// shell command run first in the same shell, such as a `ulimit` the run inherits.
SimRun runSim(const std::string& dir, const std::string& args, const std::string& display = "",
              int seconds = 120, const std::string& setUp = "");

} // namespace tolvane::test
