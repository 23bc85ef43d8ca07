// SPDX-License-Identifier: Apache-2.0
// Program start-up of the viewer; the ways out are in app/exit_path.hpp.
#pragma once

#include "app/exit_path.hpp"

namespace tolvane {

// GLUT start-up in the viewer's order, the menu, haptic start-up, then the main loop; returns 0
// after printing "Program Ended" if the main loop ever returns. Before anything else it makes
// standard output line-buffered and installs the signal and exit handlers.
int runViewer(int argc, char** argv);

} // namespace tolvane
