// SPDX-License-Identifier: Apache-2.0
// Sizes the panels give in pixels at scale 1, grown with the UI scale (the font's size), so
// that a larger scale widens the columns and plots with the text in them.
#pragma once

#include <imgui.h>

#include "studio/studio_layout.hpp"

namespace tolvane::studio {

// `pixels` at scale 1, at the current frame's UI scale.
inline float uiPixels(float pixels) {
    return pixels * ImGui::GetFontSize() / kFontPixels;
}

} // namespace tolvane::studio
