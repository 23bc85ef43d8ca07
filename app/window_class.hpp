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
// and position stay as they were. Each wait for the manager is bounded (a second), so a manager
// that does not answer delays the start by at most that. Returns false when no context is
// current or no X display is behind it (nothing is set then).
bool setWindowClass(const char* instanceName = kWindowInstanceName,
                    const char* className = kWindowClassName);

} // namespace tolvane
