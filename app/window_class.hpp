// SPDX-License-Identifier: Apache-2.0
// The viewer window's class hint (WM_CLASS), by which a desktop matches the window to the
// program's desktop entry (its StartupWMClass).
#pragma once

namespace tolvane {

// Instance name and class of the viewer window.
inline constexpr const char* kWindowInstanceName = "tolvane";
inline constexpr const char* kWindowClassName = "Tolvane";

// Sets WM_CLASS on the window of the current GL context to the name and class above; call right
// after glutCreateWindow, which makes its context current. Returns false when no context is
// current or no X display is behind it (nothing is set then).
bool setWindowClass();

} // namespace tolvane
