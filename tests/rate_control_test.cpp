// SPDX-License-Identifier: Apache-2.0
// The live sources' turn of a held stylus: whatever rotation the stylus held (one a replay or a
// script left, however degenerate), a turn leaves a rotation, finite and orthonormal.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "haptics/stylus_sim/rate_control.hpp"

using namespace tolvane;
using namespace tolvane::devsim;

namespace {

const double kWorkspace[6] = {-80, -60, -70, 80, 60, 70};

// Element (row, column) of a rotation in OpenGL element order.
double at(const StylusPose& p, int row, int col) {
    return p.rotation[4 * col + row];
}

// The held pose turned about x and z for a tenth of a second.
StylusPose turned(const double held[9]) {
    StylusPose pose;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            pose.rotation[4 * col + row] = held[3 * row + col];
        }
    }
    Demand demand;
    demand.turn[0] = 1;
    demand.turn[2] = -0.5;
    applyDemand(demand, 0.1, kWorkspace, pose);
    return pose;
}

TEST(TurnOfAHeldStylus, ADegenerateRotationBecomesTheTurnOfTheIdentity) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const StylusPose fromIdentity = turned(identity);
    struct Case {
        const char* name;
        double held[9];
    };
    const Case cases[] = {
        {"all zero", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"rank one", {1, 0, 0, 1, 0, 0, 1, 0, 0}},
        {"rank two", {1, 0, 0, 0, 1, 0, 1, 1, 0}},
        {"a column nearly zero", {1, 0, 1e-300, 0, 1, 0, 0, 0, 0}},
        {"not finite", {nan, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"beyond any double once squared", {1e300, 0, 0, 0, 1e300, 0, 0, 0, 1e300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StylusPose p = turned(c.held);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                ASSERT_TRUE(std::isfinite(at(p, i, j))) << i << ", " << j;
                double dot = 0;
                for (int k = 0; k < 3; ++k) {
                    dot += at(p, k, i) * at(p, k, j);
                }
                EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-12) << "columns " << i << ", " << j;
                EXPECT_NEAR(at(p, i, j), at(fromIdentity, i, j), 1e-12) << i << ", " << j;
            }
        }
    }
}

TEST(TurnOfAHeldStylus, ARotationOffByRoundingIsTurnedAndMadeOrthonormalAgain) {
    // A turn of 30 degrees about z as a recording written to 9 digits holds it.
    const double held[9] = {0.866025404, -0.5, 0, 0.5, 0.866025404, 0, 0, 0, 1};
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const StylusPose p = turned(held), fromIdentity = turned(identity);
    int differing = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double dot = 0;
            for (int k = 0; k < 3; ++k) {
                dot += at(p, k, i) * at(p, k, j);
            }
            EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-12) << "columns " << i << ", " << j;
            differing += std::fabs(at(p, i, j) - at(fromIdentity, i, j)) > 0.1 ? 1 : 0;
        }
    }
    EXPECT_GT(differing, 0) << "the held rotation was dropped, not turned";
}

} // namespace
