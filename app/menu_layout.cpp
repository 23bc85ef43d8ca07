// SPDX-License-Identifier: Apache-2.0
#include "app/menu_layout.hpp"

#include <algorithm>

namespace tolvane {

namespace {

// A menu's place on the screen.
struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

// The size of menu `index`: its widest entry and every entry's row, inside the border.
Box menuSize(const MenuTreeLayout& tree, const MenuMetrics& m, int index) {
    int widest = 0;
    for (const LaidOutEntry& e : tree[size_t(index)]) {
        widest = std::max(widest, e.labelWidth + (e.subMenu >= 0 ? m.arrowWidth : 0));
    }
    Box box;
    box.width = widest + 4 * m.border;
    box.height = int(tree[size_t(index)].size()) * m.entryHeight + 2 * m.border;
    return box;
}

// Whether `p` lies on row `row` of the menu at `box`.
bool onRow(const Box& box, const MenuMetrics& m, int row, ScreenPoint p) {
    const int top = box.y + m.border + row * m.entryHeight;
    return p.x >= box.x + m.border && p.x < box.x + box.width - m.border && p.y >= top &&
           p.y < top + m.entryHeight && p.y < box.y + box.height - m.border;
}

// Calls `visit` with each menu's index and place, the main menu first and each sub-menu where
// it opens beside its entry, until `visit` returns true; true then. `depth` guards against a
// tree that holds a menu inside itself.
template <typename Visit>
bool eachMenu(const MenuTreeLayout& tree, const MenuMetrics& m, int index, const Box& box,
              Visit& visit, int depth) {
    if (depth > int(tree.size())) {
        return false;
    }
    if (visit(index, box)) {
        return true;
    }
    const std::vector<LaidOutEntry>& entries = tree[size_t(index)];
    for (size_t row = 0; row < entries.size(); ++row) {
        const int subMenu = entries[row].subMenu;
        if (subMenu < 0 || subMenu >= int(tree.size())) {
            continue;
        }
        Box sub = menuSize(tree, m, subMenu);
        sub.x = box.x + box.width;
        sub.y = box.y + int(row) * m.entryHeight;
        if (sub.x + sub.width > m.screenWidth) {
            sub.x = box.x - sub.width;
        }
        if (sub.y + sub.height > m.screenHeight) {
            sub.y = std::max(0, sub.y - (sub.height - m.entryHeight - 2 * m.border));
        }
        if (eachMenu(tree, m, subMenu, sub, visit, depth + 1)) {
            return true;
        }
    }
    return false;
}

// The same from the main menu opened at `openedAt`.
template <typename Visit>
bool eachMenu(const MenuTreeLayout& tree, const MenuMetrics& m, ScreenPoint openedAt, Visit visit) {
    if (tree.empty()) {
        return false;
    }
    const int main = int(tree.size()) - 1;
    Box box = menuSize(tree, m, main);
    box.x = openedAt.x;
    box.y = openedAt.y;
    if (box.x + box.width > m.screenWidth) {
        box.x -= box.width;
    }
    if (box.y + box.height > m.screenHeight) {
        box.y = std::max(0, box.y - box.height);
    }
    return eachMenu(tree, m, main, box, visit, 0);
}

} // namespace

bool pointerOnEntry(const MenuTreeLayout& tree, const MenuMetrics& metrics, ScreenPoint openedAt,
                    int value, ScreenPoint pointer) {
    return eachMenu(tree, metrics, openedAt, [&](int index, const Box& box) {
        const std::vector<LaidOutEntry>& entries = tree[size_t(index)];
        for (size_t row = 0; row < entries.size(); ++row) {
            if (entries[row].subMenu < 0 && entries[row].value == value &&
                onRow(box, metrics, int(row), pointer)) {
                return true;
            }
        }
        return false;
    });
}

bool pointOnMenus(const MenuTreeLayout& tree, const MenuMetrics& metrics, ScreenPoint openedAt,
                  ScreenPoint point) {
    return eachMenu(tree, metrics, openedAt, [&](int, const Box& box) {
        return point.x >= box.x && point.x < box.x + box.width && point.y >= box.y &&
               point.y < box.y + box.height;
    });
}

ScreenPoint pointOnPlainEntry(const MenuTreeLayout& tree, const MenuMetrics& metrics,
                              ScreenPoint openedAt) {
    ScreenPoint found{-1, -1};
    eachMenu(tree, metrics, openedAt, [&](int index, const Box& box) {
        const std::vector<LaidOutEntry>& entries = tree[size_t(index)];
        for (size_t row = 0; row < entries.size(); ++row) {
            if (entries[row].subMenu < 0) {
                found = {box.x + metrics.border + 1, box.y + metrics.border +
                                                         int(row) * metrics.entryHeight +
                                                         metrics.entryHeight / 2};
                return true;
            }
        }
        return false;
    });
    return found;
}

} // namespace tolvane
