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
        return {kJointLowest, kJointHighest, Beyond::turns, "degrees"};
    case TypedField::targetCoordinate:
        return {-kTargetLimit, kTargetLimit, Beyond::refuses, "cm"};
    case TypedField::handAngle:
        return {-kHandAngleLimit, kHandAngleLimit, Beyond::refuses, "degrees"};
    case TypedField::sliceSide:
        return {kSliceSideLowest, kSliceSideHighest, Beyond::clamps, "cm"};
    }
    // Reached only by a value that is none of the enumerators; it gives a range of 0 to 0 that
    // refuses.
    return {};
}

TypedOutcome checkTyped(TypedField field, float typed) {
    const TypedRange range = typedRange(field);
    TypedOutcome outcome;
    char span[64];
    std::snprintf(span, sizeof span, "%g to %g %s", double(range.lowest), double(range.highest),
                  range.unit);
    // NaN has to be caught first: it fails every comparison below, so a clamping field would take
    // it as its highest value.
    if (std::isnan(typed)) {
        outcome.reason = std::string("what was typed is not a number (") + span + ")";
        return outcome;
    }
    if (typed >= range.lowest && typed <= range.highest) {
        outcome.taken = true;
        outcome.value = typed;
        return outcome;
    }
    // Infinities are clamped as well: for the slice's side, minus infinity gives 20 and plus
    // infinity 400. The reason stays empty, so takeTyped() prints nothing.
    if (range.beyond == Beyond::clamps) {
        outcome.taken = true;
        outcome.value = typed < range.lowest ? range.lowest : range.highest;
        return outcome;
    }
    // Seven digits: a float typed with fewer reads back as it was typed.
    char number[32];
    std::snprintf(number, sizeof number, "%.7g", double(typed));
    // The one case that is taken and also gives a reason, which takeTyped() prints as a notice.
    // Infinities are kept out because fmod would make NaN of them.
    if (range.beyond == Beyond::turns && std::isfinite(typed)) {
        outcome.taken = true;
        outcome.value = withinHalfTurn(typed);
        char taken[32];
        std::snprintf(taken, sizeof taken, "%.7g", double(outcome.value));
        outcome.reason = std::string(number) + " taken as " + taken + " " + range.unit;
        return outcome;
    }
    if (std::isinf(typed) && range.beyond == Beyond::turns) {
        outcome.reason = "the number typed is too large to be an angle";
    } else if (std::isinf(typed)) {
        outcome.reason = std::string("the number typed is beyond ") + span;
    } else {
        outcome.reason = std::string(number) + " is beyond " + span;
    }
    return outcome;
}

float withinHalfTurn(float degrees) {
    if (degrees >= -180.0f && degrees <= 180.0f) {
        return degrees;
    }
    // fmod is exact; the sum below rounds at most once.
    const float turned = std::fmod(degrees, 360.0f); // (-360, 360), the sign of `degrees`
    if (turned > 180.0f) {
        return turned - 360.0f;
    }
    // The end -180 is turned too, so that both 540 and -540 come out as 180. NaN, which fmod also
    // gives for an infinity, fails both tests and is returned.
    if (turned <= -180.0f) {
        return turned + 360.0f;
    }
    return turned;
}

} // namespace tolvane::studio
