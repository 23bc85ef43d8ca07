// SPDX-License-Identifier: Apache-2.0
// Where the studio's window and its parts go: the window placed within the screen's work area,
// the side panels and the log (each open or collapsed to a strip, the side panels as wide as the
// user dragged them) around the 3-D view, which takes what is left, and the UI scale that sizes
// fonts and panels together. Pure functions of sizes, so that tests can call them.
#pragma once

namespace tolvane::studio {

// A rectangle of the window, pixels, origin top left.
struct Box {
    float x = 0, y = 0, w = 0, h = 0;
    // Whether the two rectangles share any area.
    bool overlaps(const Box& o) const {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    // Whether the rectangle lies wholly inside `o`.
    bool inside(const Box& o) const {
        return x >= o.x && y >= o.y && x + w <= o.x + o.w && y + h <= o.y + o.h;
    }
};

// The side panels' widths at scale 1 before the user drags them, pixels.
inline constexpr float kLeftPanelWidth = 400;
inline constexpr float kRightPanelWidth = 400;
// The log's height at scale 1, pixels.
inline constexpr float kLogPanelHeight = 190;
// The width (side panels) or height (log) of a collapsed panel's strip at scale 1, pixels.
inline constexpr float kCollapsedStrip = 24;
// The share of the window's width and of its height the panels may take at most: the rest is
// the 3-D view's, however small the window.
inline constexpr float kPanelsShare = 0.6f;
// The UI scales offered, smallest and largest, and the step of Ctrl with + and -.
inline constexpr float kSmallestScale = 0.75f;
inline constexpr float kLargestScale = 3.0f;
inline constexpr float kScaleStep = 0.25f;
// The text's height at scale 1, pixels (Dear ImGui's own font).
inline constexpr float kFontPixels = 13;
// The narrowest and widest a side panel may be dragged, pixels at scale 1.
inline constexpr float kNarrowestPanel = 200;
inline constexpr float kWidestPanel = 1000;

// What the user set of the layout: which panels are open, the side panels' widths (at scale 1,
// as dragged) and the UI scale. Nothing of it is saved between runs.
struct LayoutSettings {
    bool leftOpen = true;                // the left panel (arms, solving, view, pose file)
    bool rightOpen = true;               // the insight panel
    bool logOpen = true;                 // the log along the bottom
    float leftWidth = kLeftPanelWidth;   // pixels at scale 1
    float rightWidth = kRightPanelWidth; // pixels at scale 1
    float scale = 1.0f;                  // fonts and panels, 1: 13-pixel text
    // Whether every setting is the same.
    bool operator==(const LayoutSettings& o) const {
        return leftOpen == o.leftOpen && rightOpen == o.rightOpen && logOpen == o.logOpen &&
               leftWidth == o.leftWidth && rightWidth == o.rightWidth && scale == o.scale;
    }
};

// The studio's layout as the current frame uses it: the settings, and the scale the fonts were
// last built at (0 before the first frame).
struct StudioLayout {
    LayoutSettings settings;
    float fontScale = 0;
};

// The rectangles of one frame.
struct PanelLayout {
    Box left;  // the left panel, or its strip
    Box right; // the insight panel, or its strip
    Box log;   // the log, or its strip, between the side panels
    Box view;  // the 3-D view: what the panels leave
};

// The rectangles for a window of width x height pixels. The side panels shrink in proportion
// when together they would take more than kPanelsShare of the width, the log likewise of the
// height, so the 3-D view is never empty.
PanelLayout layoutPanels(const LayoutSettings& settings, float width, float height);

// The UI scale closest to `scale` among the steps offered, within the smallest and largest.
float snapScale(float scale);
// The UI scale one step (`direction` +1 or -1) from `scale`, within the smallest and largest.
float stepScale(float scale, int direction);
// The UI scale for an X server set to `dpi` dots per inch (96 is scale 1); 1 for none (<= 0).
float scaleForDpi(double dpi);

// A screen rectangle, pixels, origin at the root window's top left.
struct ScreenBox {
    int x = 0, y = 0, w = 0, h = 0;
};
// What a window manager's frame adds around a window, pixels.
struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};
// The frame a window manager is assumed to add before it says (openbox's and most others'
// title bar and borders fit in it).
inline constexpr FrameExtents kAssumedFrame{6, 6, 32, 6};
// The margin kept from the screen's edges where no window manager names a work area.
inline constexpr int kScreenMargin = 24;

// Where a window that would be `wantW` x `wantH` goes: the frame's top left corner (the
// position GLUT is handed, as window managers place the frame there) and the window's size,
// so that the whole frame lies within `work`. A window that fits keeps its size and the
// position `wantX`, `wantY` when the frame fits there too, and is moved in otherwise.
ScreenBox placeWindow(const ScreenBox& work, const FrameExtents& frame, int wantX, int wantY,
                      int wantW, int wantH);

} // namespace tolvane::studio
