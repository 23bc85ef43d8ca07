// SPDX-License-Identifier: Apache-2.0
// The studio's window placement, panel layout and UI scale.
#include "studio/studio_layout.hpp"

#include <algorithm>
#include <cmath>

namespace tolvane::studio {

namespace {

// The sizes `a` and `b` asked for, shrunk in proportion to fit `room` together.
void shareRoom(float& a, float& b, float room) {
    const float asked = a + b;
    if (asked > room && asked > 0) {
        a = std::floor(a * room / asked);
        b = std::floor(b * room / asked);
    }
}

// `value` within [low, high]; low when the range is empty.
int within(int value, int low, int high) {
    return high < low ? low : std::clamp(value, low, high);
}

} // namespace

PanelLayout layoutPanels(const LayoutSettings& settings, float width, float height) {
    const float s = settings.scale > 0 ? settings.scale : 1.0f;
    const float strip = std::round(kCollapsedStrip * s);
    float left = settings.leftOpen ? std::round(settings.leftWidth * s) : strip;
    float right = settings.rightOpen ? std::round(settings.rightWidth * s) : strip;
    shareRoom(left, right, std::floor(width * kPanelsShare));
    float log = settings.logOpen ? std::round(kLogPanelHeight * s) : strip;
    log = std::min(log, std::floor(height * kPanelsShare));

    PanelLayout out;
    out.left = Box{0, 0, left, height};
    out.right = Box{width - right, 0, right, height};
    const float between = std::max(0.0f, width - left - right);
    out.log = Box{left, height - log, between, log};
    out.view = Box{left, 0, between, std::max(0.0f, height - log)};
    return out;
}

float snapScale(float scale) {
    const float snapped = std::round(scale / kScaleStep) * kScaleStep;
    return std::clamp(snapped, kSmallestScale, kLargestScale);
}

float stepScale(float scale, int direction) {
    return snapScale(snapScale(scale) + float(direction) * kScaleStep);
}

float scaleForDpi(double dpi) {
    return dpi > 0 ? snapScale(float(dpi / 96.0)) : 1.0f;
}

ScreenBox placeWindow(const ScreenBox& work, const FrameExtents& frame, int wantX, int wantY,
                      int wantW, int wantH) {
    const int across = frame.left + frame.right, down = frame.top + frame.bottom;
    ScreenBox out;
    out.w = std::max(1, std::min(wantW, work.w - across));
    out.h = std::max(1, std::min(wantH, work.h - down));
    // The frame's top left corner, moved in as far as the frame needs.
    out.x = within(wantX, work.x, work.x + work.w - (out.w + across));
    out.y = within(wantY, work.y, work.y + work.h - (out.h + down));
    return out;
}

} // namespace tolvane::studio
