// SPDX-License-Identifier: Apache-2.0
// Drag fields whose typed numbers are taken once checked, at the end of their edit.
#include "studio/typed_fields.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>

namespace tolvane::studio {

namespace {

// One drag field of `field` for `value`: a drag is taken as it moves, a typed number when its
// edit ends.
bool checkedDrag(TypedEdit& edit, const char* what, const char* part, TypedField field,
                 float& value, float speed, const char* format) {
    const TypedRange range = typedRange(field);
    float shown = value;
    const bool edited = ImGui::DragFloat("", &shown, speed, range.lowest, range.highest, format);
    const ImGuiID item = ImGui::GetItemID();
    if (ImGui::TempInputIsActive(item)) {
        if (edited) {
            edit = TypedEdit{item, shown};
        }
        return false;
    }
    if (edited && ImGui::IsItemActive()) {
        // A drag with the mouse: held within the range, without a word (a value from elsewhere
        // beyond it comes back into it).
        const float held = std::clamp(shown, range.lowest, range.highest);
        const bool changed = held != value;
        value = held;
        return changed;
    }
    if (!edited && edit.item != item) {
        return false;
    }
    // The edit has ended: its last number (typed in this frame, or kept), unless Escape
    // cancelled it.
    const float typed = edited ? shown : edit.typed;
    if (edit.item == item) {
        edit = TypedEdit{};
    }
    const bool cancelled = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    return !cancelled && takeTyped(what, part, field, typed, value);
}

} // namespace

bool takeTyped(const char* what, const char* part, TypedField field, float typed, float& value) {
    const TypedOutcome outcome = checkTyped(field, typed);
    if (!outcome.taken) {
        std::printf("%s %s not changed: %s\n", what, part, outcome.reason.c_str());
        return false;
    }
    if (!outcome.reason.empty()) {
        std::printf("%s %s: %s\n", what, part, outcome.reason.c_str()); // an angle turned
    }
    const bool changed = outcome.value != value;
    value = outcome.value;
    return changed;
}

bool checkedDrag3(TypedEdit& edit, const char* label, const char* what, const char* const parts[3],
                  TypedField field, float values[3], float speed, const char* format) {
    const ImGuiStyle& style = ImGui::GetStyle();
    bool changed = false;
    ImGui::BeginGroup();
    ImGui::PushID(label);
    ImGui::PushMultiItemsWidths(3, ImGui::CalcItemWidth());
    for (int i = 0; i < 3; ++i) {
        ImGui::PushID(i);
        if (i > 0) {
            ImGui::SameLine(0, style.ItemInnerSpacing.x);
        }
        changed = checkedDrag(edit, what, parts[i], field, values[i], speed, format) || changed;
        ImGui::PopID();
        ImGui::PopItemWidth();
    }
    ImGui::PopID();
    const char* labelEnd = ImGui::FindRenderedTextEnd(label);
    if (labelEnd != label) {
        ImGui::SameLine(0, style.ItemInnerSpacing.x);
        ImGui::TextEx(label, labelEnd);
    }
    ImGui::EndGroup();
    return changed;
}

} // namespace tolvane::studio
