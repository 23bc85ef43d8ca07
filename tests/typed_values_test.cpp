// SPDX-License-Identifier: Apache-2.0
// The ranges of typed numbers: each field takes what lies in its range exactly, clamps or refuses
// what lies beyond (infinities among it), and refuses NaN, saying why.
#include "studio/typed_values.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

namespace tolvane::studio {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(TypedValues, EachFieldTakesClampsOrRefusesAsItsRangeSays) {
    struct Case {
        TypedField field;
        float typed;
        bool taken;
        float value;        // when taken
        const char* reason; // when refused
    };
    const float justOver = std::strtof("400.0001", nullptr);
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
        {TypedField::jointAngle, 250, true, 180, ""},
        {TypedField::jointAngle, kInf, true, 180, ""},
        {TypedField::jointAngle, -kInf, true, -180, ""},
        {TypedField::sliceSide, 5, true, 20, ""},
        {TypedField::sliceSide, std::strtof("1e39", nullptr), true, 400, ""},
        {TypedField::sliceSide, 123, true, 123, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.field) << ": " << c.typed);
        const TypedOutcome got = checkTyped(c.field, c.typed);
        EXPECT_EQ(got.taken, c.taken);
        if (c.taken) {
            EXPECT_EQ(got.value, c.value);
            EXPECT_EQ(got.reason, "");
        } else {
            EXPECT_EQ(got.reason, c.reason);
        }
    }
}

TEST(TypedValues, NaNIsRefusedByEveryFieldClampingOrNot) {
    for (TypedField field : {TypedField::jointAngle, TypedField::targetCoordinate,
                             TypedField::handAngle, TypedField::sliceSide}) {
        SCOPED_TRACE(int(field));
        const TypedOutcome got = checkTyped(field, std::numeric_limits<float>::quiet_NaN());
        EXPECT_FALSE(got.taken);
        EXPECT_EQ(got.reason.rfind("what was typed is not a number (", 0), 0u) << got.reason;
        const TypedRange range = typedRange(field);
        EXPECT_LT(range.lowest, range.highest);
        EXPECT_TRUE(std::isfinite(range.lowest) && std::isfinite(range.highest));
    }
}

} // namespace
} // namespace tolvane::studio
