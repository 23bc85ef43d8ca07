// SPDX-License-Identifier: Apache-2.0
// Euler angle conversion after Shoemake's packed order codes (Graphics Gems IV).
//
// An order code packs, from the least significant bit: the frame (0 static, 1 rotating axes), the
// repetition (1 = first axis repeated as the third), the parity (1 = odd) and, in bits 3-4, the
// inner axis. The conversions work on M[r][c] = element 4r + c of the row-major Matrix4f, so
// code 21 describes Rx(x) Ry(y) Rz(z) and code 23 describes Rz(x) Ry(y) Rz(z).
#include "kinematics/euler.hpp"

#include <cfloat>
#include <cmath>

namespace tolvane {

namespace {

constexpr int kSafeAxis[4] = {0, 1, 2, 0};
constexpr int kNextAxis[4] = {1, 2, 0, 1};

// The four choices packed into an order code, with the axis indices derived from them.
struct EulerOrder {
    int i, j, k;       // inner axis and the two that follow it under the parity
    bool repeated;     // the first axis is repeated as the third
    bool oddParity;    // the angles are negated
    bool rotatingAxes; // the first and third angles trade places
};

EulerOrder unpackOrder(int code) {
    EulerOrder o;
    o.rotatingAxes = (code & 1) != 0;
    code >>= 1;
    o.repeated = (code & 1) != 0;
    code >>= 1;
    const int parity = code & 1;
    o.oddParity = parity != 0;
    code >>= 1;
    o.i = kSafeAxis[code & 3];
    o.j = kNextAxis[o.i + parity];
    o.k = kNextAxis[o.i + 1 - parity];
    return o;
}

// Singular (gimbal) limit for the length that decides which formulas apply.
constexpr double kGimbalLimit = 16.0 * FLT_EPSILON;

} // namespace

void eulerToMatrix(EulerAngles angles, Matrix4f& m) {
    const EulerOrder o = unpackOrder(static_cast<int>(angles.w));
    double ti = angles.x, tj = angles.y, th = angles.z;
    if (o.rotatingAxes) {
        const double t = ti;
        ti = th;
        th = t;
    }
    if (o.oddParity) {
        ti = -ti;
        tj = -tj;
        th = -th;
    }
    const double ci = std::cos(ti), cj = std::cos(tj), ch = std::cos(th);
    const double si = std::sin(ti), sj = std::sin(tj), sh = std::sin(th);
    const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;

    double r[3][3];
    const int i = o.i, j = o.j, k = o.k;
    if (o.repeated) {
        r[i][i] = cj;
        r[i][j] = sj * si;
        r[i][k] = sj * ci;
        r[j][i] = sj * sh;
        r[j][j] = -cj * ss + cc;
        r[j][k] = -cj * cs - sc;
        r[k][i] = -sj * ch;
        r[k][j] = cj * sc + cs;
        r[k][k] = cj * cc - ss;
    } else {
        r[i][i] = cj * ch;
        r[i][j] = sj * sc - cs;
        r[i][k] = sj * cc + ss;
        r[j][i] = cj * sh;
        r[j][j] = sj * ss + cc;
        r[j][k] = sj * cs - sc;
        r[k][i] = -sj;
        r[k][j] = cj * si;
        r[k][k] = cj * ci;
    }
    // Adding +0 turns the negative zeros that signed zero angles leave into plain zeros, so a
    // rebuilt identity reads as one; no other value changes.
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            m[4 * row + col] = static_cast<float>(r[row][col] + 0.0);
        }
        m[4 * row + 3] = 0.0f;
    }
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

EulerAngles eulerFromMatrix(const Matrix4f& m, int order) {
    const EulerOrder o = unpackOrder(order);
    const int i = o.i, j = o.j, k = o.k;
    auto at = [&m](int row, int col) { return static_cast<double>(m[4 * row + col]); };

    double x, y, z;
    if (o.repeated) {
        const double sy = std::sqrt(at(i, j) * at(i, j) + at(i, k) * at(i, k));
        if (sy > kGimbalLimit) {
            x = std::atan2(at(i, j), at(i, k));
            y = std::atan2(sy, at(i, i));
            z = std::atan2(at(j, i), -at(k, i));
        } else {
            // Gimbal lock: the first and third axes coincide, so the third angle is set to 0.
            x = std::atan2(-at(j, k), at(j, j));
            y = std::atan2(sy, at(i, i));
            z = 0.0;
        }
    } else {
        const double cy = std::sqrt(at(i, i) * at(i, i) + at(j, i) * at(j, i));
        if (cy > kGimbalLimit) {
            x = std::atan2(at(k, j), at(k, k));
            y = std::atan2(-at(k, i), cy);
            z = std::atan2(at(j, i), at(i, i));
        } else {
            x = std::atan2(-at(j, k), at(j, j));
            y = std::atan2(-at(k, i), cy);
            z = 0.0;
        }
    }
    if (o.oddParity) {
        x = -x;
        y = -y;
        z = -z;
    }
    if (o.rotatingAxes) {
        const double t = x;
        x = z;
        z = t;
    }
    EulerAngles e;
    e.x = static_cast<float>(x);
    e.y = static_cast<float>(y);
    e.z = static_cast<float>(z);
    e.w = static_cast<float>(order);
    return e;
}

} // namespace tolvane
