// SPDX-License-Identifier: Apache-2.0
// Exact float results of the kinematics' trigonometry; see angle_trig.hpp.
//
// The faster routes evaluate short polynomials after reducing the argument, in double, to within
// a few units in the last place of a double. Their result is taken only when every double within
// a relative distance kTrust of it rounds to the same float: the library's own double lies within
// far less than that of the exact value (glibc's cos, sin, atan and atan2 are within one unit in
// the last place), so it rounds to that float too. Near a rounding boundary, near the zeros of cos
// and sin, for zeros, infinities and NaNs, and for large angles, the library computes the result; a
// random angle takes that route well under once in 10,000 calls.
#include "kinematics/angle_trig.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "kinematics/matrix4f.hpp"
#include "kinematics/trig_kernels.hpp"

namespace tolvane {

using namespace trig;

namespace {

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

// float cos t and sin t of two angles t side by side, for |t| <= kLastPoint / 64 (elsewhere the
// angle is not decided): with p = k / 64 the nearest table point to |t| and h = |t| - p (exact,
// |h| <= 1/128), cos t = cos p cos h - sin p sin h and |sin t| = sin p cos h + cos p sin h, the
// series of cos h and sin h ending far below a double's precision after h^6 and h^5. The bounds
// follow the sizes of the two products, so that a result near a zero of cos or sin, formed by
// cancellation, is left to the library. Returns the angles decided: bit i for angle i, whose
// cosine and sine are then in c[i] and s[i]. The sign of sin t is that of t, zeros included.
int tableCosSin(Pair t, float c[2], float s[2]) {
    constexpr double kLimit = (kLastPoint + 0.5) / 64;
    const Pair at = magnitude(t);
    const PairBits inRange = at <= Pair{kLimit, kLimit};
    const Pair scaled = select(inRange, at, Pair{}) * 64.0; // exact; 0 outside the table
    const Pair shifted = scaled + kRound;                   // shifted - kRound is whole
    std::uint64_t shiftedBits[2];
    std::memcpy(shiftedBits, &shifted, sizeof shiftedBits);
    const int k0 = static_cast<int>(shiftedBits[0] & 0xff);
    const int k1 = static_cast<int>(shiftedBits[1] & 0xff);
    const Pair h = (scaled - (shifted - kRound)) * (1.0 / 64), h2 = h * h;
    const Pair cosH = 1.0 - h2 * (0.5 - h2 * (1.0 / 24 - h2 * (1.0 / 720)));
    const Pair sinH = h - (h * h2) * (1.0 / 6 - h2 * (1.0 / 120));
    const CosSinTable& table = cosSinTable();
    const Pair cosP = {table.cos[k0], table.cos[k1]}, sinP = {table.sin[k0], table.sin[k1]};
    const Pair cc = cosP * cosH, ss = sinP * sinH, sc = sinP * cosH, cs = cosP * sinH;
    float rs[2];
    const int decided = (static_cast<int>(inRange[0] & 1) | static_cast<int>(inRange[1] & 2)) &
                        trig::roundsSurely(cc - ss, (magnitude(cc) + magnitude(ss)) * kTrust, c) &
                        trig::roundsSurely(sc + cs, (magnitude(sc) + magnitude(cs)) * kTrust, rs);
    // sin t has the sign of t (zeros included): rs with t's sign bit added.
    const FloatPair signs = __builtin_convertvector(t, FloatPair);
    std::uint32_t signBits[2], sinBits[2];
    std::memcpy(signBits, &signs, sizeof signBits);
    std::memcpy(sinBits, rs, sizeof sinBits);
    for (int i = 0; i < 2; ++i) {
        sinBits[i] ^= signBits[i] & 0x80000000u;
    }
    std::memcpy(s, sinBits, sizeof sinBits);
    return decided;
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

void trig::fillAtanTable(AtanTable& table) {
    for (int i = 0; i <= kAtanSteps; ++i) {
        const double c = double(i) / kAtanSteps;
        const double h = std::sqrt(1.0 + c * c);
        const double sinTheta = 1.0 / h, cosTheta = c / h;
        table.t[i][0] = std::atan(c);
        double sinN = 0.0, cosN = 1.0, sinPower = 1.0, scale = 1.0; // n = 0
        for (int n = 1; n <= 5; ++n) {
            const double s = sinN * cosTheta + cosN * sinTheta;
            cosN = cosN * cosTheta - sinN * sinTheta;
            sinN = s;
            sinPower *= sinTheta;
            scale /= kAtanSteps;
            const double sign = n % 2 == 1 ? 1.0 : -1.0;
            table.t[i][n] = sign * sinPower * sinN / n * scale;
        }
    }
}

// The fast route where it surely rounds to the library's float, else the library.
float atan2Degrees(double y, double x) {
    if (y == 0.0 && x > 0.0) {
        return static_cast<float>(y); // atan2(+-0, x > 0) = +-0
    }
    if (fastAtan2Takes(y, x)) {
        const double v = fastAtan2(Pair{y, 1.0}, Pair{x, 1.0}, atanTable()).angle[0] * kRadToDeg;
        float f;
        if (roundsSurely(v, std::fabs(v) * kTrust, f)) {
            return f;
        }
    }
    return static_cast<float>(std::atan2(y, x) * kRadToDeg);
}

// The bend of height z over horizontal length r: the fast route likewise, else the library.
float bendDegrees(double z, double r) {
    if (z == 0.0 && r > 0.0) {
        return 90.0f; // atan2(+-0, r > 0) = +-0, and 90 - +-0 = 90
    }
    if (fastAtan2Takes(z, r)) {
        const double w = fastAtan2(Pair{z, 1.0}, Pair{r, 1.0}, atanTable()).angle[0] * kRadToDeg;
        const double v = 90.0 - w;
        float f;
        // The difference carries w's error, which is not small beside a small v.
        if (roundsSurely(v, (std::fabs(w) + std::fabs(v)) * kTrust, f)) {
            return f;
        }
    }
    return static_cast<float>(90.0 - std::atan2(z, r) * kRadToDeg);
}

trig::CosSin trig::cosSinOf(float degrees) {
    CosSin t;
    cosSinDegrees(degrees, t.c, t.s);
    return t;
}

AimTrig aimWithTrig(double x, double y, double z) {
    return fastAim(x, y, z, atanTable());
}

} // namespace tolvane
