// SPDX-License-Identifier: Apache-2.0
// What the studio's frame draws around its panels: their backgrounds, the strip a folded side
// panel leaves, the side panels' draggable inner edges, the left panel's Window section, and
// the fonts and style made again at a new UI scale.
#pragma once

#include "studio/studio_layout.hpp"

namespace tolvane::studio {

// The panels' backgrounds of `layout` in a window `height` pixels high, painted as scissored
// clears: ImGui would draw each as a textured, blended quad, which costs a software renderer
// more than all the rest of the panels together. The panels are drawn without one of their own.
void paintPanelBackgrounds(const PanelLayout& layout, int height);

// The fonts and the style at the layout's UI scale, made again when it changed: the font atlas
// rasterised at the scaled size (scaling the drawn glyphs instead would blur them) and every
// size of a fresh style scaled by it, so text and panels grow together. Before a frame begins.
void applyUiScale(StudioLayout& layout);

// A folded panel's strip at `box` with one button, `arrow`, that opens it again (`tip` on
// hover); true when clicked.
bool panelStrip(const char* id, const Box& box, const char* arrow, const char* tip);

// A side panel's inner edge at window x `edgeX`, `height` pixels long, dragged to change
// `width` (pixels at scale 1, within kNarrowestPanel and kWidestPanel): `grows` is +1 when
// dragging right widens the panel (the left one), -1 otherwise.
void panelEdge(const char* id, float edgeX, float height, float scale, float& width, int grows);

// The left panel's Window section: the UI scale and its buttons, and how to fold and widen
// the panels.
void windowSection(LayoutSettings& settings);

} // namespace tolvane::studio
