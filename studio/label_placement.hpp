// SPDX-License-Identifier: Apache-2.0
// Where the 3-D view's labels go: each inside the view, clear of the panels' overlays and of
// every label placed before it, moved as little as it must (then joined to its point by a
// leader line), and shown only when its point is in the view. Pure: tests hand it boxes.
#pragma once

#include <vector>

#include "studio/studio_layout.hpp"

namespace tolvane::studio {

// A label as it would be drawn: the window point it belongs to and the box it would take.
struct LabelWish {
    float anchorX = 0, anchorY = 0; // the point labelled, window pixels
    Box box;                        // where the label would go
};

// Where a label went.
struct LabelPlace {
    bool shown = false;  // false: its point is outside the view, or no room was left
    Box box;             // where it is drawn, when shown
    bool leader = false; // moved from where it would go: a line joins it to its point
};

// The pixels kept between any two labels.
inline constexpr float kLabelGap = 2;

// Places `wishes` in order (earlier ones keep their place first) inside `view`, clear of each
// box of `keepOut`: a label that would overlap or come within kLabelGap of one placed before is
// moved up or down by whole label heights,
// then sideways, to the nearest free place; one with no free place is not shown.
std::vector<LabelPlace> placeLabels(const std::vector<LabelWish>& wishes, const Box& view,
                                    const std::vector<Box>& keepOut);

// Where a leader line from (`x`, `y`) meets `box`: the box's point nearest to it.
void nearestOnBox(const Box& box, float& x, float& y);

} // namespace tolvane::studio
