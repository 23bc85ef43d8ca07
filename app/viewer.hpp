// Program start-up and the exit path of the viewer.
#pragma once

namespace tolvane {

// GLUT start-up in the viewer's order, the menu, haptic start-up, then the main loop; returns 0
// after printing "Program Ended" if the main loop ever returns.
int runViewer(int argc, char** argv);

// The Escape / "Quit" path: haptic shutdown when haptics are active, then exit code 0.
[[noreturn]] void exitViewer();

} // namespace tolvane
