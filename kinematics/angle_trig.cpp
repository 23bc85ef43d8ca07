// Exact float results of the kinematics' trigonometry; see angle_trig.hpp.
//
// The faster routes evaluate short polynomials after reducing the argument, in double, to within
// a few units in the last place of a double. Their result is taken only when every double within
// a relative distance kTrust of it rounds to the same float: the library's own double lies within
// far less than that of the exact value (glibc's cos, sin and atan2 are within one unit in the
// last place), so it rounds to that float too. Near a rounding boundary, near the zeros of cos and
// sin, for zeros, infinities and NaNs, and for large angles, the library computes the result; a
// random angle takes that route well under once in 10,000 calls.
#include "kinematics/angle_trig.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kinematics/matrix4f.hpp"

namespace tolvane {

namespace {

constexpr double kTrust = 0x1p-44; // hundreds of times the error of either route

// True when every double within `bound` of v rounds to the same float, which is then stored in f.
// Rounding is monotonic, so it is enough that both ends of the interval round alike.
bool roundsSurely(double v, double bound, float& f) {
    const float low = static_cast<float>(v - bound), high = static_cast<float>(v + bound);
    std::uint32_t lowBits, highBits;
    std::memcpy(&lowBits, &low, sizeof lowBits);
    std::memcpy(&highBits, &high, sizeof highBits);
    f = low;
    return lowBits == highBits;
}

// Two doubles side by side: a cosine and a sine are formed together, in one vector register
// where the machine has them (the compiler splits them into scalars elsewhere).
using Pair = double __attribute__((vector_size(16)));
using FloatPair = float __attribute__((vector_size(8)));
using PairBits = std::int64_t __attribute__((vector_size(16)));

Pair magnitude(Pair v) {
    const PairBits noSign = {INT64_MAX, INT64_MAX};
    return reinterpret_cast<Pair>(reinterpret_cast<PairBits>(v) & noSign);
}

// roundsSurely for both halves at once: bit i of the result is set when half i rounds surely,
// and f[i] then holds its float.
int roundsSurely(Pair v, Pair bound, float f[2]) {
    const FloatPair low = __builtin_convertvector(v - bound, FloatPair);
    const FloatPair high = __builtin_convertvector(v + bound, FloatPair);
    std::uint32_t lowBits[2], highBits[2];
    std::memcpy(lowBits, &low, sizeof lowBits);
    std::memcpy(highBits, &high, sizeof highBits);
    f[0] = low[0];
    f[1] = low[1];
    return (lowBits[0] == highBits[0] ? 1 : 0) | (lowBits[1] == highBits[1] ? 2 : 0);
}

// cos and sin of the table points k / 64 (exact in double) for k = 0 .. kLastPoint, which cover
// radian angles up to pi and a little beyond, and of the degree angles +-90 and +-180, which the
// arm often holds and which lie too close to zeros of cos or sin for the table route to decide.
// All as the library gives them; filled on first use.
constexpr int kLastPoint = 202;
struct CosSinTable {
    double cos[kLastPoint + 1], sin[kLastPoint + 1];
    float right[2][2], straight[2][2]; // [angle > 0][cos, sin] of 90 and 180 degrees
    CosSinTable() {
        for (int k = 0; k <= kLastPoint; ++k) {
            cos[k] = std::cos(k / 64.0);
            sin[k] = std::sin(k / 64.0);
        }
        for (int positive = 0; positive < 2; ++positive) {
            const double sign = positive != 0 ? 1.0 : -1.0;
            right[positive][0] = static_cast<float>(std::cos(sign * 90.0f * kDegToRad));
            right[positive][1] = static_cast<float>(std::sin(sign * 90.0f * kDegToRad));
            straight[positive][0] = static_cast<float>(std::cos(sign * 180.0f * kDegToRad));
            straight[positive][1] = static_cast<float>(std::sin(sign * 180.0f * kDegToRad));
        }
    }
};

const CosSinTable& cosSinTable() {
    static const CosSinTable table;
    return table;
}

constexpr double kRound = 0x1.8p52; // adding it rounds a value below 2^51 to a whole number

// float cos t and sin t of two angles t side by side, for |t| <= kLastPoint / 64 (elsewhere the
// angle is not decided): with p = k / 64 the nearest table point to |t| and h = |t| - p (exact,
// |h| <= 1/128), cos t = cos p cos h - sin p sin h and |sin t| = sin p cos h + cos p sin h, the
// series of cos h and sin h ending far below a double's precision after h^6 and h^5. The bounds
// follow the sizes of the two products, so that a result near a zero of cos or sin, formed by
// cancellation, is left to the library. Returns the angles decided: bit i for angle i, whose
// cosine and sine are then in c[i] and s[i]. The sign of sin t is that of t, zeros included.
int tableCosSin(Pair t, float c[2], float s[2]) {
    const Pair at = magnitude(t);
    constexpr double kLimit = (kLastPoint + 0.5) / 64;
    const int inRange = (at[0] <= kLimit ? 1 : 0) | (at[1] <= kLimit ? 2 : 0);
    const Pair scaled =
        (inRange == 3 ? at : Pair{at[0] <= kLimit ? at[0] : 0.0, at[1] <= kLimit ? at[1] : 0.0}) *
        64.0;
    const Pair shifted = scaled + kRound; // scaled is exact, and shifted - kRound whole
    std::uint64_t shiftedBits[2];
    std::memcpy(shiftedBits, &shifted, sizeof shiftedBits);
    const int k0 = static_cast<int>(shiftedBits[0] & 0xff),
              k1 = static_cast<int>(shiftedBits[1] & 0xff);
    const Pair h = (scaled - (shifted - kRound)) * (1.0 / 64), h2 = h * h;
    const Pair cosH = 1.0 - h2 * (0.5 - h2 * (1.0 / 24 - h2 * (1.0 / 720)));
    const Pair sinH = h - (h * h2) * (1.0 / 6 - h2 * (1.0 / 120));
    const CosSinTable& table = cosSinTable();
    const Pair cosP = {table.cos[k0], table.cos[k1]}, sinP = {table.sin[k0], table.sin[k1]};
    const Pair cc = cosP * cosH, ss = sinP * sinH, sc = sinP * cosH, cs = cosP * sinH;
    float rs[2];
    const int decided = inRange &
                        roundsSurely(cc - ss, (magnitude(cc) + magnitude(ss)) * kTrust, c) &
                        roundsSurely(sc + cs, (magnitude(sc) + magnitude(cs)) * kTrust, rs);
    s[0] = std::signbit(t[0]) ? -rs[0] : rs[0];
    s[1] = std::signbit(t[1]) ? -rs[1] : rs[1];
    return decided;
}

// atan about the grid points c = i / 256, i = 0 .. 256: t[i][0] = atan(c) as the library gives it
// and t[i][n] = T_n / 256^n for n = 1 .. 5, where T_n = (-1)^(n-1) sin^n(theta) sin(n theta) / n
// (cot theta = c) are the Taylor coefficients of atan at c. Scaled by 256^n they take the offset
// from the grid point in grid steps, k - i, which the reduction forms exactly.
constexpr int kAtanSteps = 256;
struct AtanTable {
    double t[kAtanSteps + 1][6];
    AtanTable() {
        for (int i = 0; i <= kAtanSteps; ++i) {
            const double c = double(i) / kAtanSteps;
            const double h = std::sqrt(1.0 + c * c);
            const double sinTheta = 1.0 / h, cosTheta = c / h;
            t[i][0] = std::atan(c);
            double sinN = 0.0, cosN = 1.0, sinPower = 1.0, scale = 1.0; // n = 0
            for (int n = 1; n <= 5; ++n) {
                const double s = sinN * cosTheta + cosN * sinTheta;
                cosN = cosN * cosTheta - sinN * sinTheta;
                sinN = s;
                sinPower *= sinTheta;
                scale /= kAtanSteps;
                const double sign = n % 2 == 1 ? 1.0 : -1.0;
                t[i][n] = sign * sinPower * sinN / n * scale;
            }
        }
    }
};

const AtanTable& atanTable() {
    static const AtanTable table;
    return table;
}

// atan2(y, x) for finite, non-zero x and y (false otherwise). With q = n / d the smaller over the
// larger magnitude, k = 256 q and i the nearest whole number to k, atan q is the Taylor sum at
// i / 256 in powers of u = k - i (|u| <= 1/2, exact), which ends far below a double's precision
// after u^5; the octant then gives the angle. One division, and the sum is evaluated in pairs so
// that its terms are formed side by side.
inline bool fastAtan2(double y, double x, double& a) {
    constexpr double kHalfPi = 0x1.921fb54442d18p+0;
    constexpr double kPi = 0x1.921fb54442d18p+1;
    const double ax = std::fabs(x), ay = std::fabs(y);
    if (!(ax > 0.0 && ay > 0.0 && ax < 1e300 && ay < 1e300)) {
        return false;
    }
    const double n = ay < ax ? ay : ax, d = ay < ax ? ax : ay;
    const double k = n / d * kAtanSteps;
    const double shifted = k + kRound;
    std::uint64_t shiftedBits;
    std::memcpy(&shiftedBits, &shifted, sizeof shiftedBits);
    const int i = static_cast<int>(shiftedBits & 0x1ff); // the whole number, 0 .. 256
    const double u = k - (shifted - kRound);
    const double* t = atanTable().t[i];
    const double u2 = u * u;
    const double high = (t[2] + u * t[3]) + u2 * (t[4] + u * t[5]);
    const double r = t[0] + (u * t[1] + u2 * high);
    // The octant: r, pi/2 - r, pi - r or pi/2 + r, then the sign of y; from a table, free of
    // branches, which random directions would mispredict.
    static constexpr double kOffset[4] = {0, kHalfPi, kPi, kHalfPi};
    static constexpr double kTurn[4] = {1, -1, -1, 1};
    const int octant = (ay > ax ? 1 : 0) | (x < 0.0 ? 2 : 0);
    a = std::copysign(kOffset[octant] + kTurn[octant] * r, y);
    return true;
}

} // namespace

namespace {

// The rest of cosSinDegrees, where the table route could not decide; kept out of line so that
// the common route needs no stack frame.
__attribute__((noinline)) void cosSinOffTable(float degrees, double t, float& c, float& s) {
    const float size = std::fabs(degrees);
    if (size == 90.0f || size == 180.0f) {
        const CosSinTable& table = cosSinTable();
        const float* pair = (size == 90.0f ? table.right : table.straight)[degrees > 0.0f];
        c = pair[0];
        s = pair[1];
        return;
    }
    c = static_cast<float>(std::cos(t));
    s = static_cast<float>(std::sin(t));
}

} // namespace

void cosSinDegrees(float degrees, float& c, float& s) {
    if (degrees == 0.0f) {
        // cos(+-0) = 1 and sin(+-0) = +-0 exactly; joints at rest are common.
        c = 1.0f;
        s = degrees;
        return;
    }
    const double t = degrees * kDegToRad;
    float cs[2], ss[2];
    if ((tableCosSin(Pair{t, 0.0}, cs, ss) & 1) != 0) {
        c = cs[0];
        s = ss[0];
        return;
    }
    cosSinOffTable(degrees, t, c, s);
}

void cosSinDegrees(const float degrees[2], float c[2], float s[2]) {
    if (degrees[0] == 0.0f && degrees[1] == 0.0f) {
        c[0] = c[1] = 1.0f;
        s[0] = degrees[0];
        s[1] = degrees[1];
        return;
    }
    const int decided = tableCosSin(Pair{degrees[0] * kDegToRad, degrees[1] * kDegToRad}, c, s);
    for (int i = 0; i < 2; ++i) {
        if ((decided & (1 << i)) == 0) {
            cosSinDegrees(degrees[i], c[i], s[i]);
        }
    }
}

namespace {

// atan2Degrees(y, x); `a` is set to the radian angle it was rounded from, and `known` to true,
// when the fast route gave it.
float twistDegrees(double y, double x, double& a, bool& known) {
    known = false;
    if (y == 0.0 && x > 0.0) {
        return static_cast<float>(y); // atan2(+-0, x > 0) = +-0
    }
    if (fastAtan2(y, x, a)) {
        const double v = a * kRadToDeg;
        float f;
        if (roundsSurely(v, std::fabs(v) * kTrust, f)) {
            known = true;
            return f;
        }
    }
    return static_cast<float>(std::atan2(y, x) * kRadToDeg);
}

// bendDegrees(z, r), with `a` and `known` as for twistDegrees.
float bendDegreesFrom(double z, double r, double& a, bool& known) {
    known = false;
    if (z == 0.0 && r > 0.0) {
        return 90.0f; // atan2(+-0, r > 0) = +-0, and 90 - +-0 = 90
    }
    if (fastAtan2(z, r, a)) {
        const double w = a * kRadToDeg;
        const double v = 90.0 - w;
        float f;
        // The difference carries w's error, which is not small beside a small v.
        if (roundsSurely(v, (std::fabs(w) + std::fabs(v)) * kTrust, f)) {
            known = true;
            return f;
        }
    }
    return static_cast<float>(90.0 - std::atan2(z, r) * kRadToDeg);
}

// cos and sin of an angle t = phi + d, from cos phi and sin phi and the small offset d, which is
// the rounding of the angle to a float degree value (|d| < 1e-6): the series of cos d and sin d
// end far below a double's precision after d^2 and d^3. phi was found as, or from, the fast
// atan2 angle a, whose relative error passes into d and so into the results; hence the bounds.
// False when a result is not surely rounded.
bool trigNear(double d, double cosPhi, double sinPhi, double a, float& c, float& s) {
    const double d2 = d * d;
    const double cd = 1.0 - 0.5 * d2, sd = d - d * d2 * (1.0 / 6);
    const double vc = cosPhi * cd - sinPhi * sd;
    const double vs = sinPhi * cd + cosPhi * sd;
    const double slack = (std::fabs(d) + std::fabs(a)) * kTrust;
    return std::fabs(d) < 1e-6 && roundsSurely(vc, std::fabs(vc) * kTrust + slack, c) &&
           roundsSurely(vs, std::fabs(vs) * kTrust + slack, s);
}

} // namespace

float atan2Degrees(double y, double x) {
    double a;
    bool known;
    return twistDegrees(y, x, a, known);
}

float bendDegrees(double z, double r) {
    double a;
    bool known;
    return bendDegreesFrom(z, r, a, known);
}

AimTrig aimWithTrig(double x, double y, double z) {
    constexpr double kHalfPi = 0x1.921fb54442d18p+0;
    constexpr double kHalfPiLow = 0x1.1a62633145c07p-54; // pi/2 - kHalfPi
    AimTrig aim;
    const double r2 = x * x + y * y;
    const double r = std::sqrt(r2);
    const double inverseR = 1.0 / r, inverseRho = 1.0 / std::sqrt(r2 + z * z);
    double a;
    bool known;

    // The twist t is atan2(y, x) = a rounded to a float degree value: cos and sin of a are
    // x / r and y / r.
    aim.twist = twistDegrees(y, x, a, known);
    if (!known || !trigNear(aim.twist * kDegToRad - a, x * inverseR, y * inverseR, a, aim.cosTwist,
                            aim.sinTwist)) {
        cosSinDegrees(aim.twist, aim.cosTwist, aim.sinTwist);
    }

    // The bend t is pi/2 - atan2(z, r) = pi/2 - a rounded: cos and sin of pi/2 - a are z / rho
    // and r / rho. The offset d = t - (pi/2 - a) = ((t - kHalfPi) + a) - kHalfPiLow: the first
    // difference rounds by at most an ulp of |t - pi/2|, which is about |a|, and the rest is
    // exact up to d's own rounding; trigNear allows for an error of that size in a.
    aim.bend = bendDegreesFrom(z, r, a, known);
    if (!known || !trigNear(((aim.bend * kDegToRad - kHalfPi) + a) - kHalfPiLow, z * inverseRho,
                            r * inverseRho, a, aim.cosBend, aim.sinBend)) {
        cosSinDegrees(aim.bend, aim.cosBend, aim.sinBend);
    }
    return aim;
}

} // namespace tolvane
