// SPDX-License-Identifier: Apache-2.0
// The command line of the viewers with styluses (tolvane-sim, tolvane-studio): the stylus
// sources (--styluses), the output files (--record, --angles, --call-log), the run limits
// (--frames, --seconds) and --track, and the start of such a run before its window opens.
#pragma once

#include <string>

#include "app/sim_outputs.hpp"

namespace tolvane {

// What the command line asks for.
struct SimSettings {
    RunLimits limits;     // --frames, --seconds
    std::string styluses; // the stylus source list; empty: no stylus is attached
    OutputPaths outputs;  // --record, --angles, --call-log
};

// Takes the options out of argv (GLUT's own, with one dash, stay), `program` naming the
// executable in messages and in the usage line. `settings.styluses` holds the default source
// list on entry. Returns -1 to go on, 0 after --help, or 2 after a refusal on standard error.
int takeSimOptions(int& argc, char** argv, const char* program, SimSettings& settings);

// Everything before the window: the options, the styluses, the outputs, and the end of a run of
// --frames 0. Returns -1 to go on to the window (the frames then watched), or the exit code.
int startSimRun(int& argc, char** argv, const char* program, SimSettings& settings);

} // namespace tolvane
