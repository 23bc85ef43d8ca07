// SPDX-License-Identifier: Apache-2.0
// The X clipboard for the studio's panels: what is copied (the log's Copy all, Ctrl+C in a text
// field) becomes the CLIPBOARD selection, which other programs paste. The selection is served
// on an X connection and an unmapped window of its own, by a thread of its own, so a paste
// elsewhere is answered whatever the window is doing.
#pragma once

#include <string>

struct _XDisplay; // Xlib's Display, named without Xlib's macros

namespace tolvane::studio {

// Opens the clipboard's own connection to the X display and starts the thread that serves it;
// false when the display cannot be opened (copies then stay within the studio). Call before
// any other thread uses Xlib: it makes Xlib safe for threads (XInitThreads).
bool startClipboard();

// Makes `text` the clipboard's content (UTF-8), the studio owning the CLIPBOARD selection until
// another program takes it.
void setClipboardText(const char* text);

// The clipboard's own connection to the display, nullptr until startClipboard opened it.
_XDisplay* clipboardConnection();

// What the studio copied last (a paste into its own fields takes this).
std::string clipboardText();

} // namespace tolvane::studio
