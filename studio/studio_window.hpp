// SPDX-License-Identifier: Apache-2.0
// The studio's window: GLUT and Dear ImGui start-up, the GLUT callbacks (each forwards its event
// to ImGui's GLUT backend and hands it to studio_input's plain functions) and the redraw
// schedule: a frame only after input, a solve step, the panels settling, or every frame while a
// stylus is attached.
#pragma once

#include "app/sim_outputs.hpp"

namespace tolvane::studio {

// Window title of the studio.
inline constexpr const char* kStudioTitle = "Tolvane Studio";
// Instance name and class of the studio's window (WM_CLASS), which its desktop entry names.
inline constexpr const char* kStudioInstanceName = "tolvane-studio";
inline constexpr const char* kStudioClassName = "Tolvane-studio";

// Makes the studio's state for the run, over app/'s scene record, then starts GLUT, the window,
// ImGui and the haptic devices and runs the main loop; returns 0 after printing "Program Ended"
// should the loop ever return. Standard output is teed into the log panel first, line-buffered,
// and the exit handlers are installed. `seconds`: the run limit of --seconds (negative: none),
// which the studio wakes up for even when nothing is drawn; `outputs`: the command line's
// output files, which the studio's own files may not be.
int runStudio(int argc, char** argv, double seconds, const OutputPaths& outputs);

} // namespace tolvane::studio
