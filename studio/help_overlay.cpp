// SPDX-License-Identifier: Apache-2.0
// The help overlay and the first-run hint.
#include "studio/help_overlay.hpp"

#include <imgui.h>

#include <algorithm>

namespace tolvane::studio {

namespace {

// One line of the help: what to press and what it does.
struct HelpEntry {
    // Both point at string literals, so an entry owns nothing.
    const char* keys;
    const char* action;
};

// Text only, shown in this order as the table's rows: nothing here binds a key, so a change to
// what a key does has to be repeated here by hand.
const HelpEntry kEntries[] = {
    {"Left drag", "orbit the camera (Shift: ten times faster)"},
    {"Left drag on a target", "move the target in the plane facing you"},
    {"Shift + left drag on a target", "move the target nearer (down) or farther (up)"},
    {"Right or middle drag", "pan"},
    {"Mouse wheel", "zoom in and out"},
    {"Double-click", "centre the orbit on the point under the pointer"},
    {"Home", "the start view: from (200, 0, 50) cm, +x toward you, +y to the right, z up"},
    {"f", "Front: from +x, looking along -x; +y to the right, arm 1 on the left"},
    {"s", "Side: from -y, looking along +y; +x to the right, arm 1 in front"},
    {"t", "Top: from above, looking down; +y to the right, +x down the window"},
    {"i", "Iso: from +x, -y and above at once (equal angles to the three axes)"},
    {"h", "headlight on or off"},
    {"y / z / x", "the up axis: Y, Z or X"},
    {"1 ... 0, -, =, q, w", "jog arm 1's joints S1 ... W2 by 2 degrees (pairs: + and -)"},
    {"! \" E $ % ^ & * ( ) _ + Q W", "jog arm 2's joints S1 ... W2 the same way"},
    {"Arrows, Page Up/Down", "move target 1 by 0.1 cm (Ctrl: 1 cm)"},
    {"Shift + arrows, Page Up/Down", "turn the hand orientation by 0.5 degrees"},
    {"@", "solve both arms at once, pass by pass"},
    {"#", "print arm 1's angles in the log"},
    {".", "print arm 1's transforms; target 1 to its wrist centre"},
    {"g", "read arm 1's angles from ri10vod.txt"},
    {"Ctrl+S / Ctrl+O", "save / load the pose file named in the panel"},
    {"Ctrl and + / Ctrl and -", "UI scale: text and panels larger / smaller"},
    {"Arrow on a panel's title", "fold the panel (its strip's arrow opens it again)"},
    {"Drag a side panel's edge", "widen or narrow that panel; the 3-D view takes the rest"},
    {"Ctrl+Z / Ctrl+Y (Ctrl+Shift+Z)", "undo / redo a change of a pose, target or hand"},
    {"Click on a slider's track", "the joint goes there (one undo step)"},
    {"F12", "save a picture of the 3-D view (tolvane-view-001.png, ...)"},
    {"Click on a reach slice", "put the target at the centre of that cell"},
    {"Escape", "stop a running solve, else close this help"},
    {"F1 or ?", "this help"},
    {"Ctrl+Q", "quit"},
};

} // namespace

// Runs inside an ImGui frame. The two pictures exclude each other: the closed state returns early
// with or without the hint, and opening the help retires the hint for good.
float drawHelp(HelpOverlay& help, float width, float height, float left, float bottom) {
    if (!help.open()) {
        if (help.hintShown()) {
            // The background list is painted behind all ImGui windows, so a panel that overlaps
            // the strip covers it.
            ImDrawList* list = ImGui::GetBackgroundDrawList();
            const char* hint = "New here? Press F1 or ? for every key and mouse action. Drag a "
                               "target ball to move it; the wheel zooms.";
            // Margins grow with the font, so the strip keeps its proportions at any UI scale.
            const float line = ImGui::GetFontSize();
            // Within the view: wrapped at its right edge, above its bottom.
            const float wrap = std::max(line, width - left - 20);
            // Measured with the same wrap width as the drawing below, so the strip is as tall as
            // the wrapped text. The 20 taken off leaves 10 pixels on either side; the floor of one
            // font size keeps the width positive in a very narrow view, as ImGui wraps nothing at
            // zero or less.
            const ImVec2 size = ImGui::CalcTextSize(hint, nullptr, false, wrap);
            // The 0.85 line is shared out as 0.4 above the text and 0.45 below. With a font of 20,
            // one line of text and bottom at 700, top is 663 and the text runs from 671 to 691.
            const float top = bottom - size.y - 0.85f * line;
            // Cuts off a word too long for the wrap width at the view's edges. It stays in force
            // on this shared list until the matching pop.
            list->PushClipRect(ImVec2(left, top), ImVec2(width, bottom));
            list->AddRectFilled(ImVec2(left, top), ImVec2(width, bottom), IM_COL32(0, 0, 0, 150));
            // A null font and a size of 0 stand for ImGui's current font and size, the ones
            // CalcTextSize measured with.
            list->AddText(nullptr, 0.0f, ImVec2(left + 10, top + 0.4f * line),
                          IM_COL32(255, 255, 200, 255), hint, nullptr, wrap);
            list->PopClipRect();
            return top;
        }
        return bottom;
    }
    // The pivot of one half puts the window's own middle on this point: (640, 400) in a window of
    // 1280 x 800. Set each frame, so it stays centred when the window is resized. These
    // SetNextWindow calls act on the next Begin and must come before it.
    ImGui::SetNextWindowPos(ImVec2(width / 2, height / 2), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    ImGui::SetNextWindowBgAlpha(0.94f);
    // Never taller or wider than the window: on a small screen or at a large UI scale it scrolls.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(width - 20, height - 20));
    // Auto-resize fits the window to its contents up to the limit above; the horizontal scrollbar
    // then keeps lines wider than that limit within reach.
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_HorizontalScrollbar |
        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove;
    // Begin clears this when the title bar's cross is clicked, and the Close button does the same,
    // so both ways out meet in one test after End.
    bool keepOpen = true;
    if (ImGui::Begin("Help: keys and mouse", &keepOpen, flags)) {
        // EndTable may only be called when BeginTable returned true, unlike End below, which is
        // due whatever Begin returned.
        if (ImGui::BeginTable("##keys", 2, ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV)) {
            ImGui::TableSetupColumn("Press");
            ImGui::TableSetupColumn("To");
            ImGui::TableHeadersRow();
            for (const HelpEntry& e : kEntries) {
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                // Not ImGui::Text, which takes a printf format: the row of arm 2's jog keys
                // contains a percent sign.
                ImGui::TextUnformatted(e.keys);
                ImGui::TableSetColumnIndex(1);
                ImGui::TextUnformatted(e.action);
            }
            ImGui::EndTable();
        }
        // This and the two paragraphs below are printf formats, so a percent sign added to them
        // has to be doubled. Their line breaks are fixed by hand, as TextDisabled doesn't wrap.
        ImGui::TextDisabled(
            "The views' directions are with the Z up axis (the start's). The triad in the view's\n"
            "corner shows where x (red), y (green) and z (blue) point. The end proxy is the\n"
            "green point that \".\" moves to arm 1's hand end point (it starts at (20, 0, 0) cm).");
        ImGui::TextDisabled(
            "The view's keys act while the 3-D view has the keyboard: at start, and from a click "
            "in\n"
            "it until a click on a panel or the log (the log names each key the panels keep).\n"
            "Ctrl+S, Ctrl+O, Ctrl+Z, Ctrl+Y, Escape, F1 and F12 act wherever the last click was.");
        ImGui::TextDisabled(
            "Typed numbers: one click into a field types into it (drag it to change it with the\n"
            "mouse). A joint's field takes an angle beyond -180 to 180 as the same angle within "
            "it\n"
            "(400 is 40) and says so in the log; the other sliders take a number beyond the range\n"
            "as its nearest end; a target's x, y, z (-400 to 400 cm) and the hand's angles (-360\n"
            "to 360 degrees) refuse it, keep their value and say why. Letters are not taken.");
        if (ImGui::Button("Close")) {
            keepOpen = false;
        }
    }
    ImGui::End();
    // Closing leaves the hint retired, so the next frame draws neither the overlay nor the hint.
    if (!keepOpen) {
        help.setOpen(false);
    }
    return bottom;
}

} // namespace tolvane::studio
