// SPDX-License-Identifier: Apache-2.0
// The kinematics' trigonometry gives exactly the library's results rounded to float: the fast
// routes must agree bit for bit with cos, sin and atan2 wherever they answer, including next to
// rounding boundaries, zeros of cos and sin, signed zeros and the angles the arm often holds.
#include "kinematics/angle_trig.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "kinematics/matrix4f.hpp"

namespace tolvane {
namespace {

std::uint32_t bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The defining forms.
float libraryCos(float degrees) {
    return static_cast<float>(std::cos(degrees * kDegToRad));
}
float librarySin(float degrees) {
    return static_cast<float>(std::sin(degrees * kDegToRad));
}
float libraryTwist(double y, double x) {
    return static_cast<float>(std::atan2(y, x) * kRadToDeg);
}
float libraryBend(double z, double r) {
    return static_cast<float>(90.0 - std::atan2(z, r) * kRadToDeg);
}

// Counts the angles whose cos or sin differ from the library's in any bit, one at a time and in
// the two-angle form (each angle beside its neighbour in the list, and beside a zero).
int cosSinMismatches(const std::vector<float>& angles) {
    int wrong = 0;
    for (size_t i = 0; i < angles.size(); ++i) {
        const float a = angles[i];
        float c = 0, s = 0;
        cosSinDegrees(a, c, s);
        const float pairs[2][2] = {{a, angles[(i + 1) % angles.size()]}, {0.0f, a}};
        float pc[2][2], ps[2][2];
        cosSinDegrees(pairs[0], pc[0], ps[0]);
        cosSinDegrees(pairs[1], pc[1], ps[1]);
        const std::uint32_t wantC = bits(libraryCos(a)), wantS = bits(librarySin(a));
        if (bits(c) != wantC || bits(s) != wantS || bits(pc[0][0]) != wantC ||
            bits(ps[0][0]) != wantS || bits(pc[1][1]) != wantC || bits(ps[1][1]) != wantS) {
            if (++wrong <= 5) {
                ADD_FAILURE() << "cos/sin of " << std::hexfloat << a;
            }
        }
    }
    return wrong;
}

// Every float from `from` up to `to`.
std::vector<float> everyFloat(float from, float to) {
    std::vector<float> out;
    for (float a = from; a <= to; a = std::nextafter(a, to + 1.0f)) {
        out.push_back(a);
    }
    return out;
}

TEST(AngleTrigTest, CosSinMatchTheLibraryNearTheAnglesTheArmHolds) {
    // Just off 0, around +-90 and +-180, and at the edge of the table (181.3 degrees): every float.
    const struct {
        float from, to;
    } ranges[] = {{1e-6f, 1.001e-6f}, {-1.001e-6f, -1e-6f}, {89.99f, 90.01f}, {-90.01f, -89.99f},
                  {179.99f, 180.01f}, {-180.01f, -179.99f}, {181.2f, 181.4f}, {44.999f, 45.001f}};
    for (const auto& r : ranges) {
        EXPECT_EQ(cosSinMismatches(everyFloat(r.from, r.to)), 0) << r.from << " .. " << r.to;
    }
}

TEST(AngleTrigTest, CosSinMatchTheLibraryOverRandomAndSpecialAngles) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> angle(-720.0f, 720.0f);
    std::vector<float> angles = {0.0f,   -0.0f,  90.0f,  -90.0f,  180.0f, -180.0f,
                                 270.0f, 360.0f, 1e-30f, -1e-38f, 1e-45f, 1e4f,
                                 -3e5f,  1e30f,  45.0f,  30.0f,   60.0f,  -135.0f};
    for (int i = 0; i < 200000; ++i) {
        angles.push_back(angle(rng));
    }
    EXPECT_EQ(cosSinMismatches(angles), 0);
    float c = 0, s = 0;
    cosSinDegrees(-0.0f, c, s);
    EXPECT_EQ(bits(s), bits(-0.0f)); // the sign of a zero angle survives in its sine
    cosSinDegrees(std::numeric_limits<float>::quiet_NaN(), c, s);
    EXPECT_TRUE(std::isnan(c) && std::isnan(s));
}

// Directions whose components span many magnitudes and include exact and signed zeros.
std::vector<Vec3f> testDirections() {
    std::vector<Vec3f> out;
    const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-20f, -3e-7f, 45.0f, -1e30f};
    for (float x : special) {
        for (float y : special) {
            for (float z : special) {
                out.push_back({x, y, z});
            }
        }
    }
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> scale(-30, 8);
    for (int i = 0; i < 100000; ++i) {
        out.push_back({std::ldexp(unit(rng), scale(rng)), std::ldexp(unit(rng), scale(rng)),
                       std::ldexp(unit(rng), scale(rng))});
    }
    // Nearly along the z axis, where the bend comes from a cancellation; and nearly along -x,
    // where the twist is close to +-180 degrees and its sine close to zero.
    for (int i = 0; i < 20000; ++i) {
        out.push_back({1e-6f * unit(rng), 1e-6f * unit(rng), 45.0f + unit(rng)});
        out.push_back({-30.0f + unit(rng), 1e-5f * unit(rng), 10.0f * unit(rng)});
    }
    return out;
}

TEST(AngleTrigTest, AimAnglesAndTheirTrigMatchTheLibrary) {
    int wrong = 0;
    for (const Vec3f& v : testDirections()) {
        const double x = v.x, y = v.y, z = v.z, r = std::sqrt(x * x + y * y);
        const float twist = libraryTwist(y, x), bend = libraryBend(z, r);
        const AimTrig aim = aimWithTrig(x, y, z);
        const bool same = bits(atan2Degrees(y, x)) == bits(twist) &&
                          bits(bendDegrees(z, r)) == bits(bend) && bits(aim.twist) == bits(twist) &&
                          bits(aim.bend) == bits(bend) &&
                          bits(aim.cosTwist) == bits(libraryCos(twist)) &&
                          bits(aim.sinTwist) == bits(librarySin(twist)) &&
                          bits(aim.cosBend) == bits(libraryCos(bend)) &&
                          bits(aim.sinBend) == bits(librarySin(bend));
        if (!same && ++wrong <= 5) {
            ADD_FAILURE() << "direction " << std::hexfloat << v.x << " " << v.y << " " << v.z;
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace tolvane
