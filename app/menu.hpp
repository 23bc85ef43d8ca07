// The pop-up menu on the middle mouse button.
#pragma once

namespace tolvane {

// Creates the four sub-menus and the main menu and attaches it to the middle button.
void buildMenu();
// The one menu callback: dispatches on the entry's value.
void menuSelect(int value);

} // namespace tolvane
