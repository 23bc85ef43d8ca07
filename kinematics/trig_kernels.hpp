// SPDX-License-Identifier: Apache-2.0
// The inner routines of the kinematics' trigonometry (angle_trig.hpp), inline so that the
// solver's passes run them with their values in registers: pairs of doubles, the sure-rounding
// test, the atan table and its side-by-side atan2, and the fast route of an aim. Only the
// kinematics library includes this header (and the benchmark that times the aim, with the same
// options); radians and degrees as in angle_trig.hpp.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kinematics/angle_trig.hpp"
#include "kinematics/matrix4f.hpp"

namespace tolvane::trig {

constexpr double kTrust = 0x1p-44; // hundreds of times the error of either route

// Two doubles side by side: two angles, or an aim's twist and bend, are formed together, in one
// vector register where the machine has them (the compiler splits them into scalars elsewhere).
// Each half goes through exactly the operations it would go through alone.
using Pair = double __attribute__((vector_size(16)));
using FloatPair = float __attribute__((vector_size(8)));
using PairBits = std::int64_t __attribute__((vector_size(16)));

// |v| in each half.
inline Pair magnitude(Pair v) {
    const PairBits noSign = {INT64_MAX, INT64_MAX};
    return reinterpret_cast<Pair>(reinterpret_cast<PairBits>(v) & noSign);
}

// Per half: a where mask is all ones, b where it is all zeros.
inline Pair select(PairBits mask, Pair a, Pair b) {
    return reinterpret_cast<Pair>((mask & reinterpret_cast<PairBits>(a)) |
                                  (~mask & reinterpret_cast<PairBits>(b)));
}

// roundsSurely for both halves at once: bit i of the result is set when half i rounds surely,
// and f[i] then holds its float.
inline int roundsSurely(Pair v, Pair bound, float f[2]) {
    const FloatPair low = __builtin_convertvector(v - bound, FloatPair);
    const FloatPair high = __builtin_convertvector(v + bound, FloatPair);
    std::uint64_t lowBits, highBits;
    std::memcpy(&lowBits, &low, sizeof lowBits);
    std::memcpy(&highBits, &high, sizeof highBits);
    // Where both ends round alike, v rounds to the same float; taken from v itself, it is ready
    // a step sooner.
    const FloatPair rounded = __builtin_convertvector(v, FloatPair);
    std::memcpy(f, &rounded, sizeof rounded);
    const std::uint64_t differ = lowBits ^ highBits;
    return (static_cast<std::uint32_t>(differ) == 0 ? 1 : 0) | ((differ >> 32) == 0 ? 2 : 0);
}

constexpr double kRound = 0x1.8p52; // adding it rounds a value below 2^51 to a whole number

// atan about the grid points c = i / 256, i = 0 .. 256: t[i][0] = atan(c) as the library gives it
// and t[i][n] = T_n / 256^n for n = 1 .. 5, where T_n = (-1)^(n-1) sin^n(theta) sin(n theta) / n
// (cot theta = c) are the Taylor coefficients of atan at c. Scaled by 256^n they take the offset
// from the grid point in grid steps, k - i, which the reduction forms exactly.
constexpr int kAtanSteps = 256;
struct AtanTable {
    double t[kAtanSteps + 1][6];
};
// Fills the table (out of line: it runs once).
void fillAtanTable(AtanTable& table);

// The table's storage: zero until the first use fills it. It has a fixed address, so the passes
// reach it without holding a pointer in a register.
inline AtanTable atanTableStorage;

// The table, filled on first use; a solve looks it up once, outside its passes.
inline const AtanTable& atanTable() {
    static const bool filled = (fillAtanTable(atanTableStorage), true); // once, thread-safe
    static_cast<void>(filled);
    return atanTableStorage;
}

constexpr double kHalfPi = 0x1.921fb54442d18p+0;     // pi/2 rounded to double
constexpr double kHalfPiLow = 0x1.1a62633145c07p-54; // pi/2 - kHalfPi
constexpr double kPi = 0x1.921fb54442d18p+1;         // pi rounded to double

// An angle from fastAtan2: `angle` rounded to double, `low` the part of the true angle it left
// out in rounding the octant's offset, and `reduced` the angle within the octant (magnitude at
// most pi/4), whose own error is all that remains in angle + low.
struct Atan2Pair {
    Pair angle, low, reduced;
};

// atan2(y, x) of two directions side by side, x and y finite and non-zero in both (the caller
// checks). With q = n / d the smaller over the larger magnitude, k = 256 q and i the nearest
// whole number to k, atan q is the Taylor sum at i / 256 in powers of u = k - i (|u| <= 1/2,
// exact), which ends far below a double's precision after u^5; the octant then gives the angle:
// r, pi/2 - r, pi - r or pi/2 + r, with the sign of y. One division and no branches, which
// random directions would mispredict.
__attribute__((always_inline)) inline Atan2Pair fastAtan2(Pair y, Pair x, const AtanTable& table) {
    constexpr double kPiLow = 2 * kHalfPiLow; // pi - kPi
    const Pair ax = magnitude(x), ay = magnitude(y);
    const PairBits steep = ay > ax; // beyond 45 degrees from the x axis: n and d swap
    const Pair n = select(steep, ax, ay), d = select(steep, ay, ax);
    const Pair k = (n * double(kAtanSteps)) / d; // the same as n / d * 256: scaling is exact
    const Pair shifted = k + kRound;
    std::uint64_t shiftedBits[2];
    std::memcpy(shiftedBits, &shifted, sizeof shiftedBits);
    const double* t0 = table.t[shiftedBits[0] & 0x1ff]; // the whole numbers, 0 .. 256
    const double* t1 = table.t[shiftedBits[1] & 0x1ff];
    const Pair u = k - (shifted - kRound), u2 = u * u;
    const Pair high = (Pair{t0[2], t1[2]} + u * Pair{t0[3], t1[3]}) +
                      u2 * (Pair{t0[4], t1[4]} + u * Pair{t0[5], t1[5]});
    const Pair r = Pair{t0[0], t1[0]} + (u * Pair{t0[1], t1[1]} + u2 * high);
    const PairBits left = x < Pair{};
    const PairBits signBit = {INT64_MIN, INT64_MIN};
    const Pair offset = select(steep, Pair{kHalfPi, kHalfPi}, select(left, Pair{kPi, kPi}, Pair{}));
    const Pair offsetLow =
        select(steep, Pair{kHalfPiLow, kHalfPiLow}, select(left, Pair{kPiLow, kPiLow}, Pair{}));
    const PairBits turn = signBit & (steep ^ left);
    const Pair signedR = reinterpret_cast<Pair>(reinterpret_cast<PairBits>(r) ^ turn);
    const Pair angle = offset + signedR; // never negative
    // offset >= |signedR| (or offset = 0), so (offset - angle) + signedR is angle's rounding error.
    const Pair low = ((offset - angle) + signedR) + offsetLow;
    const PairBits sign = reinterpret_cast<PairBits>(y) & signBit;
    return Atan2Pair{reinterpret_cast<Pair>(reinterpret_cast<PairBits>(angle) ^ sign),
                     reinterpret_cast<Pair>(reinterpret_cast<PairBits>(low) ^ sign), r};
}

// True when the fast atan2 route takes (x, y): both finite and non-zero.
inline bool fastAtan2Takes(double y, double x) {
    const double ax = std::fabs(x), ay = std::fabs(y);
    return ax > 0.0 && ay > 0.0 && ax < 1e300 && ay < 1e300;
}

// A cosine and a sine, returned together in one register.
struct CosSin {
    float c, s;
};
// cosSinDegrees of one angle; out of line, for the rare routes of an aim.
__attribute__((noinline)) CosSin cosSinOf(float degrees);

// Stores the cosines and sines of an aim's twist and bend.
inline void setTrig(AimTrig& aim, CosSin twist, CosSin bend) {
    aim.cosTwist = twist.c;
    aim.sinTwist = twist.s;
    aim.cosBend = bend.c;
    aim.sinBend = bend.s;
}

// An aim with each angle on its own and its trig from the angle: the route for zeros,
// infinities and angles the side-by-side route cannot round surely. Each call returns its
// results in registers.
inline AimTrig aimOneByOne(double x, double y, double z, double r) {
    AimTrig aim;
    aim.twist = atan2Degrees(y, x);
    aim.bend = bendDegrees(z, r);
    setTrig(aim, cosSinOf(aim.twist), cosSinOf(aim.bend));
    return aim;
}

// aimWithTrig with the atan table at hand: the results come back in registers, and only the rare
// routes that cannot decide call out.
__attribute__((always_inline)) inline AimTrig fastAim(double x, double y, double z,
                                                      const AtanTable& table) {
    AimTrig aim;
    const double r2 = x * x + y * y;
    const double r = std::sqrt(r2);
    if (!(fastAtan2Takes(y, x) && fastAtan2Takes(z, r))) {
        return aimOneByOne(x, y, z, r);
    }
    // Twist and bend side by side: the twist is atan2(y, x) = a0 and the bend 90 degrees less
    // atan2(z, r) = a1, each rounded to a float degree value; the bend's rounding carries the
    // error of a1 * kRadToDeg, which is not small beside a small bend.
    const Atan2Pair atan = fastAtan2(Pair{y, z}, Pair{x, r}, table);
    const Pair a = atan.angle;
    const Pair degrees = a * kRadToDeg;
    const Pair v = Pair{0.0, 90.0} + Pair{1.0, -1.0} * degrees;
    float angle[2];
    if (roundsSurely(v, (magnitude(v) + Pair{0.0, 1.0} * magnitude(degrees)) * kTrust, angle) !=
        3) {
        return aimOneByOne(x, y, z, r);
    }
    aim.twist = angle[0];
    aim.bend = angle[1];

    // Their trig: each angle t is phi + d, with cos and sin of phi read off the direction,
    // (x, y) / r for the twist and (z, r) / rho for the bend, and d the small offset the rounding
    // to a float degree value made (|d| < 1e-6), so that the series of cos d and sin d end far
    // below a double's precision after d^2 and d^3. The radian angles are carried as a sum
    // high + low that holds all but the error of the angle within its octant: the twist is
    // a0 + low0, and the bend pi/2 - (a1 + low1) = high1 + low1', where high1 = kHalfPi - a1
    // rounded and its rounding error is exact. Then d = (t - high) - low, whose first difference
    // is exact; the error left is small beside the angle within the octant, so that a twist or
    // bend near 0 or 180 degrees gets its small sine too. A result not surely rounded comes from
    // the angle instead.
    const Pair t = Pair{double(angle[0]), double(angle[1])} * kDegToRad;
    const Pair turn = {1.0, -1.0}, start = {0.0, kHalfPi};
    const Pair high = start + turn * a;
    const Pair low = ((start - high) + turn * a) + Pair{atan.low[0], kHalfPiLow - atan.low[1]};
    const Pair d = (t - high) - low;
    const Pair inverse = 1.0 / Pair{r, std::sqrt(r2 + z * z)};
    const Pair cosPhi = Pair{x, z} * inverse, sinPhi = Pair{y, r} * inverse;
    const Pair d2 = d * d;
    const Pair cd = 1.0 - 0.5 * d2, sd = d - d2 * (d * (1.0 / 6));
    const Pair vc = cosPhi * cd - sinPhi * sd, vs = sinPhi * cd + cosPhi * sd;
    const Pair slack = (magnitude(d) + magnitude(atan.reduced)) * kTrust;
    const PairBits near = magnitude(d) < Pair{1e-6, 1e-6};
    float c[2], s[2];
    const int known = ((near[0] != 0 ? 1 : 0) | (near[1] != 0 ? 2 : 0)) &
                      roundsSurely(vc, magnitude(vc) * kTrust + slack, c) &
                      roundsSurely(vs, magnitude(vs) * kTrust + slack, s);
    setTrig(aim, (known & 1) != 0 ? CosSin{c[0], s[0]} : cosSinOf(aim.twist),
            (known & 2) != 0 ? CosSin{c[1], s[1]} : cosSinOf(aim.bend));
    return aim;
}

} // namespace tolvane::trig
