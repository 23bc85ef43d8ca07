// SPDX-License-Identifier: Apache-2.0
// Where the pop-up menu's entries lie on the screen, laid out as GLUT draws its menus: the main
// menu's top-left corner at the pointer where it opened, moved back onto the screen when it
// would run off it; each entry a row of one height inside a border; a sub-menu beside its entry
// in the menu above, on the right unless it would run off the screen there. With it the menu's
// choices are checked against what the pointer is on.
#pragma once

#include <vector>

namespace tolvane {

// One entry of a menu: its label's width, and what it does.
struct LaidOutEntry {
    int labelWidth = 0; // pixels, in the menu's font
    int value = 0;      // the value the entry chooses (unused for a sub-menu entry)
    int subMenu = -1;   // index of the sub-menu it opens; -1: none
};

// The menus: one list of entries each; the main menu is the last.
using MenuTreeLayout = std::vector<std::vector<LaidOutEntry>>;

// The metrics GLUT lays its menus out with, and the screen they are kept on (pixels).
struct MenuMetrics {
    int border = 2;      // around the entries, inside the menu's edge
    int entryHeight = 0; // one entry's row: the font's height and a border
    int arrowWidth = 0;  // added to a sub-menu entry's width for its arrow
    int screenWidth = 0; // the X screen's size, which no menu runs past
    int screenHeight = 0;
};

// A screen point (pixels, y down).
struct ScreenPoint {
    int x = 0;
    int y = 0;
};

// Whether `pointer` lies on the entry that chooses `value` in `tree`, whose main menu opened
// at `openedAt` with each sub-menu on the way to that entry shown. False for a value no entry
// has and for a point between entries or on a menu's border.
bool pointerOnEntry(const MenuTreeLayout& tree, const MenuMetrics& metrics, ScreenPoint openedAt,
                    int value, ScreenPoint pointer);

// Whether `point` lies on the main menu of `tree`, opened at `openedAt`, or on any of its
// sub-menus where each would open.
bool pointOnMenus(const MenuTreeLayout& tree, const MenuMetrics& metrics, ScreenPoint openedAt,
                  ScreenPoint point);

// A point on an entry of `tree`, opened at `openedAt`, that chooses a value (not one that
// opens a sub-menu): the first such entry from the top of the main menu; (-1, -1) for a tree
// without one.
ScreenPoint pointOnPlainEntry(const MenuTreeLayout& tree, const MenuMetrics& metrics,
                              ScreenPoint openedAt);

} // namespace tolvane
