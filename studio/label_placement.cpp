// SPDX-License-Identifier: Apache-2.0
// Placing the 3-D view's labels apart.
#include "studio/label_placement.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tolvane::studio {

namespace {

// `box` shifted the least that puts it inside `view` (its top left corner when it is larger).
Box keptInside(Box box, const Box& view) {
    // The upper limit is applied first so that the view's left edge wins. In a view from 0 to 100,
    // a box 30 wide at 90 moves to 70; one 120 wide gets -20, then 0.
    box.x = std::max(view.x, std::min(box.x, view.x + view.w - box.w));
    box.y = std::max(view.y, std::min(box.y, view.y + view.h - box.h));
    return box;
}

bool clear(const Box& box, const Box& view, const std::vector<Box>& keepOut,
           const std::vector<LabelPlace>& placed) {
    if (!box.inside(view)) {
        return false;
    }
    for (const Box& k : keepOut) {
        if (box.overlaps(k)) {
            return false;
        }
    }
    // Labels that would touch read as one line: each keeps the gap from the others.
    const Box spaced{box.x - kLabelGap, box.y - kLabelGap, box.w + 2 * kLabelGap,
                     box.h + 2 * kLabelGap};
    // Hidden labels take no room. The gap is asked for between labels only, not from the keep-out
    // boxes or the view's edges.
    for (const LabelPlace& p : placed) {
        if (p.shown && spaced.overlaps(p.box)) {
            return false;
        }
    }
    return true;
}

bool pointIn(float x, float y, const Box& b) {
    // The right and bottom edges are outside.
    return x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
}

} // namespace

// Greedy, in the order of the wishes: an earlier label is never moved for a later one, so the
// important ones belong first. Each wish gets one entry at its own index, hidden or not.
std::vector<LabelPlace> placeLabels(const std::vector<LabelWish>& wishes, const Box& view,
                                    const std::vector<Box>& keepOut) {
    std::vector<LabelPlace> placed;
    placed.reserve(wishes.size());
    for (const LabelWish& wish : wishes) {
        LabelPlace place;
        if (!pointIn(wish.anchorX, wish.anchorY, view) || wish.box.w > view.w ||
            wish.box.h > view.h) {
            placed.push_back(place);
            continue;
        }
        const Box start = keptInside(wish.box, view);
        // One step moves a label just past its old place plus the gap.
        const float stepY = wish.box.h + kLabelGap, stepX = wish.box.w + kLabelGap;
        // Rounded up so that the rings can cross the whole view from any start: a view 100 high
        // with steps of 24 gives 5 rows. Candidates that land outside are turned down by clear().
        const int rows = int(std::ceil(view.h / stepY)), cols = int(std::ceil(view.w / stepX));
        // Rings of candidates around the start, nearest first; within a ring, straight up
        // and down before sideways, below before above.
        const int rings = std::max(rows, cols);
        std::vector<std::pair<int, int>> ring;
        for (int r = 0; r <= rings && !place.shown; ++r) {
            ring.clear();
            for (int dx = -r; dx <= r; ++dx) {
                for (int dy = -r; dy <= r; ++dy) {
                    // Only the square's rim; its inside was tried in smaller rings. Ring 0 is the
                    // start alone, ring 1 has 8 places, ring 2 has 16.
                    if (std::max(std::abs(dx), std::abs(dy)) == r) {
                        ring.emplace_back(dx, dy);
                    }
                }
            }
            // Ring 1 comes out as (0,1), (0,-1), (1,0), (-1,0), (1,1), (-1,1), (1,-1), (-1,-1), y
            // growing downwards. The last test settles all ties, so the same input gives the same
            // layout.
            std::sort(ring.begin(), ring.end(), [](const auto& a, const auto& b) {
                const int ax = std::abs(a.first), bx = std::abs(b.first);
                if (ax != bx) {
                    return ax < bx;
                }
                if (std::abs(a.second) != std::abs(b.second)) {
                    return std::abs(a.second) < std::abs(b.second);
                }
                return a.second > b.second || (a.second == b.second && a.first > b.first);
            });
            for (const auto& [dx, dy] : ring) {
                Box candidate = start;
                candidate.x += float(dx) * stepX;
                candidate.y += float(dy) * stepY;
                if (clear(candidate, view, keepOut, placed)) {
                    place.shown = true;
                    place.box = candidate;
                    break;
                }
            }
        }
        // Measured from the wished box, not from `start`, so a label merely pushed in from the
        // view's edge gets a leader too.
        place.leader = place.shown && (std::fabs(place.box.x - wish.box.x) > 0.5f ||
                                       std::fabs(place.box.y - wish.box.y) > 0.5f);
        placed.push_back(place);
    }
    return placed;
}

void nearestOnBox(const Box& box, float& x, float& y) {
    // A point already inside the box stays where it is. The box's width and height must not be
    // negative, as std::clamp needs ordered limits.
    x = std::clamp(x, box.x, box.x + box.w);
    y = std::clamp(y, box.y, box.y + box.h);
}

} // namespace tolvane::studio
