// SPDX-License-Identifier: Apache-2.0
#include "tests/support/sim_run.hpp"

#include "tests/support/viewer_process.hpp"

namespace tolvane::test {

std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

SimRun runSim(const std::string& dir, const std::string& args, const std::string& display,
              int seconds, const std::string& setUp) {
    // Placed directly before timeout, so it applies to that command and what it starts, not to
    // setUp.
    const std::string env = display.empty() ? "" : "DISPLAY=" + display + " ";
    // The echo runs even when cd or setUp fails, so code is then that step's status. The run's own
    // output is redirected, which keeps it away from the number parsed below.
    const std::string code =
        runCommand("cd " + quoted(dir) + " && " + (setUp.empty() ? "" : setUp + " && ") + env +
                   "timeout " + std::to_string(seconds) + " " + quoted(builtBinary("tolvane-sim")) +
                   " " + args + " >/dev/null 2>err.txt; echo $?");
    SimRun r;
    r.code = std::stoi(code);
    r.err = runCommand("cat " + quoted(dir + "/err.txt"));
    return r;
}

} // namespace tolvane::test
