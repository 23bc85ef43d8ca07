// SPDX-License-Identifier: Apache-2.0
// Number fields of the panels whose numbers pass checkTyped (studio/typed_values.hpp) before
// they are taken. A drag with the mouse is held within the field's range and taken as it moves;
// a number typed into a drag field (after one click, a double-click or Ctrl+click) is taken once
// its edit ends (Enter, or a click elsewhere; Escape cancels it), so that the digits on the way
// to it never reach the scene. A number refused leaves the value as it was and prints one line,
// e.g. "Target 1 x not changed: 400.0001 is beyond -400 to 400 cm". Drawn with Dear ImGui inside
// the studio's frame.
#pragma once

#include "studio/typed_values.hpp"

namespace tolvane::studio {

// The number being typed into a field (a drag field, a joint's), kept until its edit ends: ImGui
// hands over the value of every keystroke, and only the last one counts. One edit is in progress
// at a time.
struct TypedEdit {
    unsigned int item = 0; // the field's ImGui id, 0 when no edit is pending
    float typed = 0;       // the number as the last keystroke left it
};

// Takes `typed` into `value` as checkTyped allows (the number, the nearest end of a clamping
// field's range, or the same angle within a turning one's, which prints "<what> <part>: 400
// taken as 40 degrees"); when it is refused, prints "<what> <part> not changed: <reason>" and
// leaves `value`. True when `value` changed.
bool takeTyped(const char* what, const char* part, TypedField field, float typed, float& value);

// Three drag fields in a row with `label` after them, laid out as ImGui's DragFloat3, for
// numbers of `field`; `what` and `parts` name a field in a refusal's line ("Target 1", "x").
// `edit`: the edit in progress, which the fields share. True when one of `values` changed this
// frame.
bool checkedDrag3(TypedEdit& edit, const char* label, const char* what, const char* const parts[3],
                  TypedField field, float values[3], float speed, const char* format);

} // namespace tolvane::studio
