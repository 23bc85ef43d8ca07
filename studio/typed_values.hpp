// SPDX-License-Identifier: Apache-2.0
// The ranges of the numbers typed (or pasted) into the studio's fields, and the one check every
// such number passes before it reaches the scene and the kinematics. A field clamps (a number
// beyond its range is taken as the nearest end), turns (an angle beyond -180 to 180 degrees is
// taken as the same angle within it, modulo 360) or refuses (the field keeps its value and the
// log says why); a value that is not a number is refused by every field.
#pragma once

#include <string>

namespace tolvane::studio {

// The fields that take typed numbers.
enum class TypedField {
    jointAngle,       // a joint's number field, degrees: turns
    targetCoordinate, // x, y or z of an arm's target, cm: refuses
    handAngle,        // azimuth, elevation or roll of the hand orientation, degrees: refuses
    sliceSide,        // the reach slice's side, cm: clamps
};

// What a field does with a number beyond its range.
enum class Beyond {
    refuses, // the field keeps its value, and the log says why
    clamps,  // taken as the nearest end
    turns,   // an angle, taken modulo 360 into the range (-180 to 180: 190 is -170)
};

// A field's range, both ends included, and what it does with a number beyond it.
struct TypedRange {
    float lowest = 0;
    float highest = 0;
    Beyond beyond = Beyond::refuses;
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
    float value = 0;    // the number as typed, the nearest end, or the same angle in the range
    std::string reason; // when refused, why, e.g. "400.0001 is beyond -400 to 400 cm"; when
                        // turned, what it was taken as, e.g. "400 taken as 40 degrees"
};

// The check of a number typed into `field`: taken as it is within the range; beyond it (an
// infinity too: a number too large for a float reads as one), taken as the nearest end by a
// clamping field, as the same angle by a turning one (an infinity is refused: it is no angle)
// and refused by the others; NaN refused by every field.
TypedOutcome checkTyped(TypedField field, float typed);

// The angle `degrees` as the same angle within -180 to 180 (one within it stays as it is, 180
// and -180 too); beyond it, modulo 360 into (-180, 180]. Not finite: NaN.
float withinHalfTurn(float degrees);

} // namespace tolvane::studio
