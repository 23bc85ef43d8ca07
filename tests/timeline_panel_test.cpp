// SPDX-License-Identifier: Apache-2.0
// The replay tab's times: minutes, seconds and milliseconds, rounded to the millisecond as a whole
// so that no field shows 60 or 1000.
#include <gtest/gtest.h>

#include "studio/timeline_panel.hpp"

namespace tolvane::studio {
namespace {

TEST(TimelineClockTest, ShowsMinutesSecondsAndMilliseconds) {
    const struct {
        double seconds;
        const char* shown;
    } cases[] = {
        {0.0, "0:00.000"},          {0.817, "0:00.817"},   {59.9996, "1:00.000"},
        {119.9994, "1:59.999"},     {600.5, "10:00.500"},  {164609.033, "2743:29.033"},
        {166666.65, "2777:46.650"}, {-0.0001, "0:00.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(timelineClock(c.seconds), c.shown) << c.seconds;
    }
}

} // namespace
} // namespace tolvane::studio
