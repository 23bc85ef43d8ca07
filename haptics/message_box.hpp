// SPDX-License-Identifier: Apache-2.0
// The modal message box of the haptic start-up, behind a replaceable presenter.
#pragma once

namespace tolvane {

// Shows `text` and returns once the user has dismissed it.
using MessagePresenter = void (*)(const char* text);

// Shows `text` through the installed presenter (by default the X window box below).
void showMessageBox(const char* text);
// Installs the presenter used by showMessageBox; nullptr restores the X window box.
void setMessagePresenter(MessagePresenter presenter);

// A modal X window with `text`, no title and one OK button; returns when OK is pressed (or
// Return, Escape or the window is closed). Without an X display the text goes to stderr.
void showXMessageBox(const char* text);

} // namespace tolvane
