// SPDX-License-Identifier: Apache-2.0
// The panels' frames: their backgrounds, the strips of folded panels, the side panels' edges,
// the Window section and the fonts and style at the UI scale.
#include "studio/panel_frames.hpp"

#include <GL/gl.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace tolvane::studio {

// Draws what surrounds the studio's panels, partly with plain OpenGL clears and partly as small
// ImGui windows, and rebuilds the fonts and style for the UI scale. The scale travels through the
// layout's settings: the Window section's buttons only step the number, and applyUiScale later
// snaps it, compares it with fontScale and rebuilds the atlas when the two differ. Strips and
// edges are placed afresh on each call and keep no state here; they report through a return value
// or the caller's width.
void paintPanelBackgrounds(const PanelLayout& layout, int height) {
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.06f, 0.06f, 0.07f, 1.0f);
    for (const Box& b : {layout.left, layout.right, layout.log}) {
        const int x = int(b.x), w = int(b.w), h = int(b.h);
        if (w > 0 && h > 0) {
            // glScissor counts y up from the window's bottom, boxes count it down from the top: in
            // a window 800 high, a box at y 600 and 200 high gets 800 - 600 - 200 = 0.
            glScissor(x, height - int(b.y) - h, w, h);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }
    glDisable(GL_SCISSOR_TEST);
}

void applyUiScale(StudioLayout& layout) {
    const float scale = snapScale(layout.settings.scale);
    // The snapped value is stored even when nothing is rebuilt, so the settings hold the scale
    // actually in use.
    layout.settings.scale = scale;
    if (scale == layout.fontScale) {
        return;
    }
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    ImFontConfig config;
    config.SizePixels = std::round(kFontPixels * scale);
    io.Fonts->AddFontDefault(&config);
    ImGui_ImplOpenGL2_DestroyFontsTexture(); // the next frame makes it from the new atlas
    // ScaleAllSizes multiplies what is there, so it starts from a fresh style: scaling a style
    // already at 1.5 by 2 would give 3.
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    style.ScaleAllSizes(scale);
    // Lines as geometry, not as texels of the atlas, whose nearest sampling would step them.
    style.AntiAliasedLinesUseTex = false;
    ImGui::GetStyle() = style;
    layout.fontScale = scale;
}

bool panelStrip(const char* id, const Box& box, const char* arrow, const char* tip) {
    ImGui::SetNextWindowPos(ImVec2(box.x, box.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(box.w, box.h), ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(1, 1));
    bool clicked = false;
    if (ImGui::Begin(id, nullptr, flags)) {
        // The window padding of 1 on each side is why the button is 2 narrower than the box.
        clicked = ImGui::Button(arrow, ImVec2(box.w - 2, 0));
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("%s", tip);
        }
    }
    // ImGui wants End after each Begin, even one that returned false.
    ImGui::End();
    ImGui::PopStyleVar();
    return clicked;
}

void panelEdge(const char* id, float edgeX, float height, float scale, float& width, int grows) {
    const float grip = 6;
    ImGui::SetNextWindowPos(ImVec2(edgeX - grip / 2, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(grip, height), ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    if (ImGui::Begin(id, nullptr, flags)) {
        ImGui::InvisibleButton("##edge", ImVec2(grip, height));
        // The button stays active while the mouse is held, so a fast drag goes on after the
        // pointer leaves the narrow grip.
        if (ImGui::IsItemActive() && ImGui::GetIO().MouseDelta.x != 0) {
            // The width is kept at scale 1 but the mouse moves in window pixels: at scale 2,
            // dragging 10 to the right changes it by 5, or by -5 when `grows` is -1.
            width = std::clamp(width + float(grows) * ImGui::GetIO().MouseDelta.x / scale,
                               kNarrowestPanel, kWidestPanel);
        }
        if (ImGui::IsItemHovered() || ImGui::IsItemActive()) {
            // The foreground list is not clipped to the 6 pixel wide window and lies above the
            // panels.
            ImGui::GetForegroundDrawList()->AddLine(ImVec2(edgeX, 0), ImVec2(edgeX, height),
                                                    IM_COL32(120, 160, 230, 255), 2.0f);
            ImGui::SetTooltip("drag to widen or narrow the panel");
        }
    }
    ImGui::End();
    ImGui::PopStyleVar();
}

void windowSection(LayoutSettings& settings) {
    ImGui::Text("UI scale: %.0f %%", double(settings.scale) * 100);
    ImGui::SameLine();
    if (ImGui::Button(" - ##scale")) {
        settings.scale = stepScale(settings.scale, -1);
    }
    ImGui::SameLine();
    if (ImGui::Button(" + ##scale")) {
        settings.scale = stepScale(settings.scale, +1);
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("text and panels together (Ctrl with + and -)");
    }
    ImGui::TextDisabled("The arrows on the panels' title bars fold them; drag a side\n"
                        "panel's inner edge to widen it.");
}

} // namespace tolvane::studio
