// SPDX-License-Identifier: Apache-2.0
// The ranges of the numbers typed (or pasted) into the studio's fields, and the one check every
// such number passes before it reaches the scene and the kinematics. A field either clamps (a
// number beyond its range is taken as the nearest end) or refuses (the field keeps its value and
// the log says why); a value that is not a number is refused by every field.
#pragma once

#include <string>

namespace tolvane::studio {

// The fields that take typed numbers.
enum class TypedField {
    jointAngle,       // a joint's number field, degrees: clamps
    targetCoordinate, // x, y or z of an arm's target, cm: refuses
    handAngle,        // azimuth, elevation or roll of the hand orientation, degrees: refuses
    sliceSide,        // the reach slice's side, cm: clamps
};

// A field's range, both ends included, and what it does with a number beyond it.
struct TypedRange {
    float lowest = 0;
    float highest = 0;
    bool clamps = false; // true: taken as the nearest end; false: refused
    const char* unit = "";
};

// Targets lie within this distance of their arm's base along each axis, cm.
constexpr float kTargetLimit = 400.0f;
// Hand orientation angles lie within plus or minus this, degrees.
constexpr float kHandAngleLimit = 360.0f;
// The reach slice's side, cm.
constexpr float kSliceSideLowest = 20.0f;
constexpr float kSliceSideHighest = 400.0f;

// The range of `field`.
TypedRange typedRange(TypedField field);

// What a typed number comes to.
struct TypedOutcome {
    bool taken = false; // the field takes `value`
    float value = 0;    // the number as typed, or the nearest end of a clamping field's range
    std::string reason; // when refused, why, e.g. "400.0001 is beyond -400 to 400 cm"
};

// The check of a number typed into `field`: taken as it is within the range; beyond it (an
// infinity too: a number too large for a float reads as one), taken as the nearest end by a
// clamping field and refused by the others; NaN refused by every field.
TypedOutcome checkTyped(TypedField field, float typed);

} // namespace tolvane::studio
