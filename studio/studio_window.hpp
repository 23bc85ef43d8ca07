// SPDX-License-Identifier: Apache-2.0
// The studio's window: GLUT and Dear ImGui start-up, the GLUT callbacks (each forwards its event
// to ImGui's GLUT backend and hands it to studio_input's plain functions) and the redraw
// schedule: a frame only after input, a solve step, the panels settling, or every frame while a
// stylus is attached.
#pragma once

namespace tolvane::studio {

// Window title of the studio.
inline constexpr const char* kStudioTitle = "Tolvane Studio";
// Instance name and class of the studio's window (WM_CLASS), which its desktop entry names.
inline constexpr const char* kStudioInstanceName = "tolvane-studio";
inline constexpr const char* kStudioClassName = "Tolvane-studio";

// Starts GLUT, the window, ImGui and the haptic devices, then runs the main loop; returns 0
// after printing "Program Ended" should the loop ever return. Standard output is teed into the
// log panel first, line-buffered, and the exit handlers are installed. `seconds`: the run limit
// of --seconds (negative: none), which the studio wakes up for even when nothing is drawn.
int runStudio(int argc, char** argv, double seconds);

} // namespace tolvane::studio
