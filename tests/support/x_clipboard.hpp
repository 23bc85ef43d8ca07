// SPDX-License-Identifier: Apache-2.0
// Another program on the X display asking for the CLIPBOARD selection, as a paste does: politely,
// reading the answer, or into a window it destroys before the answer can come.
#pragma once

#include <string>

namespace tolvane::test {

// The CLIPBOARD selection's content as UTF-8, asked for as another program pastes it; empty
// when no one owns it or no answer comes within `seconds`.
std::string clipboardContent(double seconds = 10);

// Whether some program owns the CLIPBOARD selection now.
bool clipboardOwned();

// Asks for the selection in `target` ("UTF8_STRING", "TARGETS") into a window of a connection
// of its own and destroys the window at once, the X server held (grabbed) between the two, so
// the owner sees the request only once its window has gone and every answer it makes fails.
// False when the display cannot be opened.
bool askClipboardIntoAWindowThatGoes(const char* target);

} // namespace tolvane::test
