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

// float cos t and sin t for |t| <= kLastPoint / 64 (false elsewhere or when not surely rounded):
// with p = k / 64 the nearest table point to |t| and h = |t| - p (exact, |h| <= 1/128),
// cos t = cos p cos h - sin p sin h and |sin t| = sin p cos h + cos p sin h, the series of cos h
// and sin h ending far below a double's precision after h^6 and h^5. The bounds follow the sizes
// of the two products, so that a result near a zero of cos or sin, formed by cancellation, is
// left to the library.
bool tableCosSin(double t, float& c, float& s) {
    const double at = std::fabs(t);
    if (!(at <= (kLastPoint + 0.5) / 64)) {
        return false;
    }
    const int k = static_cast<int>(at * 64.0 + 0.5);
    const double h = at - k * (1.0 / 64), h2 = h * h;
    const double cosH = 1.0 - h2 * (0.5 - h2 * (1.0 / 24 - h2 * (1.0 / 720)));
    const double sinH = h - (h * h2) * (1.0 / 6 - h2 * (1.0 / 120));
    const CosSinTable& table = cosSinTable();
    const double cc = table.cos[k] * cosH, ss = table.sin[k] * sinH;
    const double sc = table.sin[k] * cosH, cs = table.cos[k] * sinH;
    float rs;
    if (!roundsSurely(cc - ss, (std::fabs(cc) + std::fabs(ss)) * kTrust, c) ||
        !roundsSurely(sc + cs, (std::fabs(sc) + std::fabs(cs)) * kTrust, rs)) {
        return false;
    }
    s = t < 0.0 ? -rs : rs;
    return true;
}

// atan(i / 64) for i = 0 .. 64, as the library gives them.
constexpr double kAtanTable[65] = {
    0x0.0p+0,
    0x1.fff555bbb729bp-7,
    0x1.ffd55bba97625p-6,
    0x1.7fb818430da2ap-5,
    0x1.ff55bb72cfdeap-5,
    0x1.3f59f0e7c559dp-4,
    0x1.7ee182602f10fp-4,
    0x1.be39ebe6f07c3p-4,
    0x1.fd5ba9aac2f6ep-4,
    0x1.1e1fafb043727p-3,
    0x1.3d6eee8c6626cp-3,
    0x1.5c9811e3ec26ap-3,
    0x1.7b97b4bce5b02p-3,
    0x1.9a6a8e96c8626p-3,
    0x1.b90d7529260a2p-3,
    0x1.d77d5df205736p-3,
    0x1.f5b75f92c80ddp-3,
    0x1.09dc597d86362p-2,
    0x1.18bf5a30bf178p-2,
    0x1.278372057ef46p-2,
    0x1.362773707ebccp-2,
    0x1.44aa436c2af0ap-2,
    0x1.530ad9951cd4ap-2,
    0x1.614840309cfe2p-2,
    0x1.6f61941e4def1p-2,
    0x1.7d5604b63b3f7p-2,
    0x1.8b24d394a1b25p-2,
    0x1.98cd5454d6b18p-2,
    0x1.a64eec3cc23fdp-2,
    0x1.b3a911da65c6cp-2,
    0x1.c0db4c94ec9f0p-2,
    0x1.cde53432c1351p-2,
    0x1.dac670561bb4fp-2,
    0x1.e77eb7f175a34p-2,
    0x1.f40dd0b541418p-2,
    0x1.0039c73c1a40cp-1,
    0x1.0657e94db30d0p-1,
    0x1.0c6145b5b43dap-1,
    0x1.1255d9bfbd2a9p-1,
    0x1.1835a88be7c13p-1,
    0x1.1e00babdefeb4p-1,
    0x1.23b71e2cc9e6ap-1,
    0x1.2958e59308e31p-1,
    0x1.2ee628406cbcap-1,
    0x1.345f01cce37bbp-1,
    0x1.39c391cd4171ap-1,
    0x1.3f13fb89e96f4p-1,
    0x1.445065b795b56p-1,
    0x1.4978fa3269ee1p-1,
    0x1.4e8de5bb6ec04p-1,
    0x1.538f57b89061fp-1,
    0x1.587d81f732fbbp-1,
    0x1.5d58987169b18p-1,
    0x1.6220d115d7b8ep-1,
    0x1.66d663923e087p-1,
    0x1.6b798920b3d99p-1,
    0x1.700a7c5784634p-1,
    0x1.748978fba8e0fp-1,
    0x1.78f6bbd5d315ep-1,
    0x1.7d528289fa093p-1,
    0x1.819d0b7158a4dp-1,
    0x1.85d69576cc2c5p-1,
    0x1.89ff5ff57f1f8p-1,
    0x1.8e17aa99cc05ep-1,
    0x1.921fb54442d18p-1,
};

// atan2(y, x) for finite, non-zero x and y (false otherwise). With n / d the smaller over the
// larger magnitude and c = i / 64 the nearest table point, atan(n / d) = atan(c) + atan(u) with
// u = (n - c d) / (d + c n), |u| <= 1/128, summed to u^7; the octant then gives the angle.
bool fastAtan2(double y, double x, double& a) {
    constexpr double kHalfPi = 0x1.921fb54442d18p+0;
    constexpr double kPi = 0x1.921fb54442d18p+1;
    const double ax = std::fabs(x), ay = std::fabs(y);
    if (!(ax > 0.0 && ay > 0.0 && ax < 1e300 && ay < 1e300)) {
        return false;
    }
    const double n = ay < ax ? ay : ax, d = ay < ax ? ax : ay;
    const int i = static_cast<int>(n / d * 64.0 + 0.5);
    const double ci = i * (1.0 / 64);
    const double u = (n - ci * d) / (d + ci * n);
    const double u2 = u * u;
    const double r =
        kAtanTable[i] + (u + (u * u2) * ((-1.0 / 3 + u2 * (1.0 / 5)) + (u2 * u2) * (-1.0 / 7)));
    // The octant: r, pi/2 - r, pi - r or pi/2 + r, then the sign of y; from a table, free of
    // branches, which random directions would mispredict.
    static constexpr double kOffset[4] = {0, kHalfPi, kPi, kHalfPi};
    static constexpr double kTurn[4] = {1, -1, -1, 1};
    const int octant = (ay > ax ? 1 : 0) | (x < 0.0 ? 2 : 0);
    a = std::copysign(kOffset[octant] + kTurn[octant] * r, y);
    return true;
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
    if (tableCosSin(t, c, s)) {
        return;
    }
    const float magnitude = std::fabs(degrees);
    if (magnitude == 90.0f || magnitude == 180.0f) {
        const CosSinTable& table = cosSinTable();
        const float* pair = (magnitude == 90.0f ? table.right : table.straight)[degrees > 0.0f];
        c = pair[0];
        s = pair[1];
        return;
    }
    c = static_cast<float>(std::cos(t));
    s = static_cast<float>(std::sin(t));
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
    AimTrig aim;
    const double r = std::sqrt(x * x + y * y);
    double a;
    bool known;

    // The twist t is atan2(y, x) = a rounded to a float degree value: cos and sin of a are
    // x / r and y / r.
    aim.twist = twistDegrees(y, x, a, known);
    if (!known ||
        !trigNear(aim.twist * kDegToRad - a, x / r, y / r, a, aim.cosTwist, aim.sinTwist)) {
        cosSinDegrees(aim.twist, aim.cosTwist, aim.sinTwist);
    }

    // The bend t is pi/2 - atan2(z, r) = pi/2 - a rounded: cos and sin of pi/2 - a are z / rho
    // and r / rho. The offset d = (t + a) - pi/2 is formed without rounding error beyond d's own:
    // t + a = sum + e exactly, sum - kHalfPi is exact, and pi/2 = kHalfPi + kHalfPiLow.
    aim.bend = bendDegreesFrom(z, r, a, known);
    if (known) {
        constexpr double kHalfPiLow = 0x1.1a62633145c07p-54;
        const double t = aim.bend * kDegToRad;
        const double sum = t + a;
        const double tPart = sum - a;
        const double e = (t - tPart) + (a - (sum - tPart));
        const double d = ((sum - kHalfPi) + e) - kHalfPiLow;
        const double rho = std::sqrt(r * r + z * z);
        if (trigNear(d, z / rho, r / rho, a, aim.cosBend, aim.sinBend)) {
            return aim;
        }
    }
    cosSinDegrees(aim.bend, aim.cosBend, aim.sinBend);
    return aim;
}

} // namespace tolvane
