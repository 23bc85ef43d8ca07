// SPDX-License-Identifier: Apache-2.0
// A window's class hint (WM_CLASS), by which a desktop matches the window to the program's
// desktop entry (its StartupWMClass). Window managers and docks read it when they take the
// window in, so it has to be there before then.
#pragma once

namespace tolvane {

// Instance name and class of the viewer window.
inline constexpr const char* kWindowInstanceName = "tolvane";
inline constexpr const char* kWindowClassName = "Tolvane";

// Gives the window of the current GL context the class hint `instanceName`, `className`; call
// right after glutCreateWindow, which makes its context current, and before the first frame.
// GLUT maps its window at once, so when a window manager runs, the window is taken back
// (withdrawn) once the manager has it and mapped again with the hint in place; its title, size
// and position stay as they were. The manager is given up to a second to take the window in at
// first (one that shows it counts at once; a busy one may take a while, and a window mapped past
// it while its map request waits could be lost to it); from the hand-back on, the waits take
// 200 ms at most, all together, and a window that is still neither shown nor iconified then (or
// that no manager took in) is mapped past the manager, as the server maps it when no manager
// runs. A quit signal during the waits takes the exit path. (One that arrives while
// glutCreateWindow waits for its window to be mapped, as under a manager that keeps it
// iconified, is taken only once glutCreateWindow returns: GLUT waits there on its X
// connection, where no code of the program's runs.) Returns false when no context is current or
// no X display is behind it (nothing is set then).
bool setWindowClass(const char* instanceName = kWindowInstanceName,
                    const char* className = kWindowClassName);

} // namespace tolvane
