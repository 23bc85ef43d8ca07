// SPDX-License-Identifier: Apache-2.0
// The pop-up menu on the middle mouse button.
#pragma once

#include "app/menu_layout.hpp"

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

// Creates the four sub-menus and the main menu and attaches it to the middle button; an entry
// chosen runs only when the pointer is on it (menu_pointer.cpp).
void buildMenu();
// The one menu callback: dispatches on the entry's value.
void menuSelect(int value);
// The same through `api`, with `callback` as every menu's callback.
void buildMenu(const MenuApi& api, void (*callback)(int value) = menuSelect);

// The menus as buildMenu creates them, laid out with the label widths `labelWidth` gives.
MenuTreeLayout menuLayout(int (*labelWidth)(const char* label));
// An entry chosen from the menu laid out as `layout` that opened at `openedAt`: runs it through
// menuSelect when `pointer` is on that entry, and nothing otherwise (a click beside the menu
// that GLUT took for a choice).
void menuChosenAt(int value, const MenuTreeLayout& layout, const MenuMetrics& metrics,
                  ScreenPoint openedAt, ScreenPoint pointer);

} // namespace tolvane
