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

// Looks for `value` in menu `index` at `box` and in the sub-menus its entries open; the guard
// against a tree that holds a menu inside itself is `depth`.
bool onEntry(const MenuTreeLayout& tree, const MenuMetrics& m, int index, const Box& box, int value,
             ScreenPoint pointer, int depth) {
    if (depth > int(tree.size())) {
        return false;
    }
    const std::vector<LaidOutEntry>& entries = tree[size_t(index)];
    for (size_t row = 0; row < entries.size(); ++row) {
        const LaidOutEntry& e = entries[row];
        if (e.subMenu < 0) {
            if (e.value == value && onRow(box, m, int(row), pointer)) {
                return true;
            }
            continue;
        }
        if (e.subMenu >= int(tree.size())) {
            continue;
        }
        Box sub = menuSize(tree, m, e.subMenu);
        sub.x = box.x + box.width;
        sub.y = box.y + int(row) * m.entryHeight;
        if (sub.x + sub.width > m.screenWidth) {
            sub.x = box.x - sub.width;
        }
        if (sub.y + sub.height > m.screenHeight) {
            sub.y = std::max(0, sub.y - (sub.height - m.entryHeight - 2 * m.border));
        }
        if (onEntry(tree, m, e.subMenu, sub, value, pointer, depth + 1)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool pointerOnEntry(const MenuTreeLayout& tree, const MenuMetrics& metrics, ScreenPoint openedAt,
                    int value, ScreenPoint pointer) {
    if (tree.empty()) {
        return false;
    }
    const int main = int(tree.size()) - 1;
    Box box = menuSize(tree, metrics, main);
    box.x = openedAt.x;
    box.y = openedAt.y;
    if (box.x + box.width > metrics.screenWidth) {
        box.x -= box.width;
    }
    if (box.y + box.height > metrics.screenHeight) {
        box.y = std::max(0, box.y - box.height);
    }
    return onEntry(tree, metrics, main, box, value, pointer, 0);
}

} // namespace tolvane
