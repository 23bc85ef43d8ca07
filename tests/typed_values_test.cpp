// SPDX-License-Identifier: Apache-2.0
// The ranges of typed numbers: each field takes what lies in its range exactly, clamps, turns or
// refuses what lies beyond (infinities among it), and refuses NaN, saying why.
#include "studio/typed_values.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

namespace tolvane::studio {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Values are compared with exact equality, so a number within its range must come back unrounded.
TEST(TypedValues, EachFieldTakesClampsOrRefusesAsItsRangeSays) {
    struct Case {
        TypedField field;
        float typed;
        bool taken;
        float value;        // when taken
        // Also filled when an angle is taken after being turned, as 250 is; empty when a value is
        // taken as typed or clamped.
        const char* reason; // when refused
    };
    // Floats near 400 lie about 0.00003 apart, so this one is still distinct from 400. The message
    // needs seven significant digits to show it: with six it would read "400 is beyond -400 to
    // 400".
    const float justOver = std::strtof("400.0001", nullptr);
    // Joint angles turn by 360: 250 - 360 = -110 and -400 + 360 = -40. Slice sides clamp to 20 and
    // 400 without a word; 1e39 overflows a float, so strtof gives infinity, which clamps to 400
    // where the other fields refuse it.
    const Case cases[] = {
        {TypedField::targetCoordinate, 12.345f, true, 12.345f, ""},
        {TypedField::targetCoordinate, -400, true, -400, ""},
        {TypedField::targetCoordinate, 400, true, 400, ""},
        {TypedField::targetCoordinate, justOver, false, 0, "400.0001 is beyond -400 to 400 cm"},
        {TypedField::targetCoordinate, -1e30f, false, 0, "-1e+30 is beyond -400 to 400 cm"},
        {TypedField::targetCoordinate, kInf, false, 0, "the number typed is beyond -400 to 400 cm"},
        {TypedField::targetCoordinate, -kInf, false, 0,
         "the number typed is beyond -400 to 400 cm"},
        {TypedField::handAngle, -360, true, -360, ""},
        {TypedField::handAngle, 359.5f, true, 359.5f, ""},
        {TypedField::handAngle, justOver, false, 0, "400.0001 is beyond -360 to 360 degrees"},
        {TypedField::handAngle, kInf, false, 0, "the number typed is beyond -360 to 360 degrees"},
        {TypedField::jointAngle, 179.999f, true, 179.999f, ""},
        {TypedField::jointAngle, -180, true, -180, ""},
        {TypedField::jointAngle, 250, true, -110, "250 taken as -110 degrees"},
        {TypedField::jointAngle, -400, true, -40, "-400 taken as -40 degrees"},
        {TypedField::jointAngle, kInf, false, 0, "the number typed is too large to be an angle"},
        {TypedField::jointAngle, -kInf, false, 0, "the number typed is too large to be an angle"},
        {TypedField::sliceSide, 5, true, 20, ""},
        {TypedField::sliceSide, std::strtof("1e39", nullptr), true, 400, ""},
        {TypedField::sliceSide, 123, true, 123, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.field) << ": " << c.typed);
        const TypedOutcome got = checkTyped(c.field, c.typed);
        EXPECT_EQ(got.taken, c.taken);
        // The 0 in a refused row is only a filler and is not compared.
        if (c.taken) {
            EXPECT_EQ(got.value, c.value);
        }
        // Checked for taken values too, so a silent clamp must stay silent and a turned angle must
        // be reported.
        EXPECT_EQ(got.reason, c.reason);
    }
}

// An angle beyond a half turn either way is the same angle within it; one within it stays as it
// is, both ends too.
TEST(TypedValues, AnglesComeWithinAHalfTurnModulo360) {
    // -180 stays because it is already within, but -540 comes out as 180: a half turn reached from
    // beyond takes the positive sign.
    const struct {
        float degrees, within;
    } cases[] = {{180, 180},  {-180, -180}, {179.5f, 179.5f},   {190, -170},
                 {-190, 170}, {540, 180},   {-540, 180},        {720, 0},
                 {360, 0},    {-359, 1},    {210.25f, -149.75f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.degrees);
        EXPECT_EQ(withinHalfTurn(c.degrees), c.within);
    }
    // Floats near 1e30 lie far more than 360 apart, so only the range is checked, with -180 left
    // out as an end that turning does not give.
    const float huge = withinHalfTurn(1e30f);
    EXPECT_TRUE(huge > -180 && huge <= 180) << huge;
    // Infinity has no remainder modulo 360. NaN is unequal even to itself, hence isnan.
    EXPECT_TRUE(std::isnan(withinHalfTurn(kInf)));
}

TEST(TypedValues, NaNIsRefusedByEveryFieldClampingOrNot) {
    for (TypedField field : {TypedField::jointAngle, TypedField::targetCoordinate,
                             TypedField::handAngle, TypedField::sliceSide}) {
        SCOPED_TRACE(int(field));
        const TypedOutcome got = checkTyped(field, std::numeric_limits<float>::quiet_NaN());
        EXPECT_FALSE(got.taken);
        // rfind from position 0 matches only at the start, so the text after the parenthesis is
        // left open.
        EXPECT_EQ(got.reason.rfind("what was typed is not a number (", 0), 0u) << got.reason;
        const TypedRange range = typedRange(field);
        EXPECT_LT(range.lowest, range.highest);
        EXPECT_TRUE(std::isfinite(range.lowest) && std::isfinite(range.highest));
    }
}

} // namespace
} // namespace tolvane::studio
