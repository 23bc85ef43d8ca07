// SPDX-License-Identifier: Apache-2.0
// The live sources' rate law: dead zone, speed, turning about the device's fixed axes.
#include "haptics/stylus_sim/rate_control.hpp"

#include <algorithm>
#include <cmath>

#include "haptics/stylus_sim/simulation.hpp"

namespace tolvane::devsim {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

// The shortest column that the re-orthonormalisation below still divides by: a held rotation
// whose columns leave less than this once made orthogonal (all zero, or of rank one or two) is no
// rotation at all.
constexpr double kShortestColumn = 1e-9;

// r = turn(axis w / |w|, angle |w|) r, in OpenGL element order, then re-orthonormalised so that
// rounding never lets it drift from a rotation. A held r that is no rotation (a column too short
// once made orthogonal, or a number that is not finite) is taken as the identity: r becomes the
// turn itself, never a division by zero.
void turnAboutFixedAxes(const double w[3], double r[16]) {
    const double angle = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (angle == 0.0) {
        return;
    }
    const double x = w[0] / angle, y = w[1] / angle, z = w[2] / angle;
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    const double q[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                            {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                            {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    double out[3][3];
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            out[row][col] =
                q[row][0] * r[4 * col] + q[row][1] * r[4 * col + 1] + q[row][2] * r[4 * col + 2];
        }
    }
    // Gram-Schmidt on the columns.
    bool degenerate = false;
    for (int col = 0; col < 3 && !degenerate; ++col) {
        for (int prev = 0; prev < col; ++prev) {
            double dot = 0;
            for (int row = 0; row < 3; ++row) {
                dot += out[row][col] * out[row][prev];
            }
            for (int row = 0; row < 3; ++row) {
                out[row][col] -= dot * out[row][prev];
            }
        }
        const double len = std::sqrt(out[0][col] * out[0][col] + out[1][col] * out[1][col] +
                                     out[2][col] * out[2][col]);
        degenerate = !(len >= kShortestColumn && std::isfinite(len));
        for (int row = 0; row < 3 && !degenerate; ++row) {
            out[row][col] /= len;
        }
    }
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            r[4 * col + row] = degenerate ? q[row][col] : out[row][col];
        }
    }
}

} // namespace

double deflection(double raw, double full) {
    // A raw -32768 over 32767 falls just below -1, hence the clamp.
    const double v = std::min(std::max(raw / full, -1.0), 1.0);
    const double a = std::fabs(v);
    if (a <= kDeadZone) {
        return 0.0;
    }
    // Travel of 0.55 gives (0.55 - 0.10) / 0.90 = 0.5, and -0.55 gives -0.5.
    return std::copysign((a - kDeadZone) / (1.0 - kDeadZone), v);
}

double StepClock::step() {
    const double now = clockSeconds();
    // The first call has no earlier time to subtract, and a clock that went back counts as no time
    // passed.
    const double dt = timed_ ? std::min(std::max(now - last_, 0.0), kLongestStep) : 0;
    last_ = now;
    timed_ = true;
    return dt;
}

void applyDemand(const Demand& demand, double seconds, const double workspace[6],
                 StylusPose& pose) {
    // The x extent sets the speed for y and z too: x from -80 to 80 gives 80 mm/s on each axis.
    const double speed = 0.5 * (workspace[3] - workspace[0]);
    for (int i = 0; i < 3; ++i) {
        const double p = pose.position[i] + demand.move[i] * speed * seconds;
        // Each axis is clamped alone, so a stylus pushed against one face still slides along it.
        pose.position[i] = std::min(std::max(p, workspace[i]), workspace[3 + i]);
    }
    const double step = kTurnRate * kDegreesToRadians * seconds;
    const double w[3] = {demand.turn[0] * step, demand.turn[1] * step, demand.turn[2] * step};
    turnAboutFixedAxes(w, pose.rotation);
    pose.button1 = demand.button1;
    pose.button2 = demand.button2;
}

} // namespace tolvane::devsim
