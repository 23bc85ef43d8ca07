// SPDX-License-Identifier: Apache-2.0
// The ranges of typed numbers and their check.
#include "studio/typed_values.hpp"

#include <cmath>
#include <cstdio>

#include "studio/arms_panel.hpp"

namespace tolvane::studio {

TypedRange typedRange(TypedField field) {
    switch (field) {
    case TypedField::jointAngle:
        return {kJointLowest, kJointHighest, true, "degrees"};
    case TypedField::targetCoordinate:
        return {-kTargetLimit, kTargetLimit, false, "cm"};
    case TypedField::handAngle:
        return {-kHandAngleLimit, kHandAngleLimit, false, "degrees"};
    case TypedField::sliceSide:
        return {kSliceSideLowest, kSliceSideHighest, true, "cm"};
    }
    return {};
}

TypedOutcome checkTyped(TypedField field, float typed) {
    const TypedRange range = typedRange(field);
    TypedOutcome outcome;
    char span[64];
    std::snprintf(span, sizeof span, "%g to %g %s", double(range.lowest), double(range.highest),
                  range.unit);
    if (std::isnan(typed)) {
        outcome.reason = std::string("what was typed is not a number (") + span + ")";
        return outcome;
    }
    if (typed >= range.lowest && typed <= range.highest) {
        outcome.taken = true;
        outcome.value = typed;
        return outcome;
    }
    if (range.clamps) {
        outcome.taken = true;
        outcome.value = typed < range.lowest ? range.lowest : range.highest;
        return outcome;
    }
    if (std::isinf(typed)) {
        outcome.reason = std::string("the number typed is beyond ") + span;
    } else {
        // Seven digits: a float typed with fewer reads back as it was typed.
        char number[32];
        std::snprintf(number, sizeof number, "%.7g", double(typed));
        outcome.reason = std::string(number) + " is beyond " + span;
    }
    return outcome;
}

} // namespace tolvane::studio
