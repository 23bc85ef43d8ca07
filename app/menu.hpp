// SPDX-License-Identifier: Apache-2.0
// The pop-up menu on the middle mouse button.
#pragma once

namespace tolvane {

// The menu calls buildMenu makes: GLUT's by default; tests pass recorders.
struct MenuApi {
    int (*createMenu)(void (*callback)(int value));  // new menu, made current; returns its id
    void (*addEntry)(const char* label, int value);  // entry of the current menu
    void (*addSubMenu)(const char* label, int menu); // sub-menu entry of the current menu
    void (*attachToButton)(int button);              // current menu opens on a mouse button
};

// The GLUT functions behind MenuApi.
MenuApi glutMenuApi();

// Creates the four sub-menus and the main menu and attaches it to the middle button.
void buildMenu();
// The same through `api`.
void buildMenu(const MenuApi& api);
// The one menu callback: dispatches on the entry's value.
void menuSelect(int value);

} // namespace tolvane
