// SPDX-License-Identifier: Apache-2.0
// The scripted stylus paths of the demonstration viewer.
#include "haptics/stylus_sim/scripted_paths.hpp"

#include <cmath>

namespace tolvane::devsim {

namespace {

// Whether `t` falls in [from, to) of a repeating cycle of `period` seconds.
bool inWindow(double t, double period, double from, double to) {
    // fmod keeps the sign of `t`, so a negative time gives a phase at or below zero and misses a
    // window that starts later. With period 6 and window 3 to 5, t = 9.5 gives phase 3.5, inside;
    // t = 11 gives 5, outside.
    const double phase = std::fmod(t, period);
    return phase >= from && phase < to;
}

} // namespace

// The axis is used as given, without normalising: a length other than 1 would scale and skew the
// result.
void axisRotation(double angle, double ax, double ay, double az, double m[16]) {
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    const double r[3][3] = {{t * ax * ax + c, t * ax * ay - s * az, t * ax * az + s * ay},
                            {t * ax * ay + s * az, t * ay * ay + c, t * ay * az - s * ax},
                            {t * ax * az - s * ay, t * ay * az + s * ax, t * az * az + c}};
    // Indices 0, 5, 10 and 15 are the diagonal. The loops below overwrite the upper 3x3 part only,
    // so the translation stays zero.
    for (int i = 0; i < 16; ++i) {
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
    }
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Columns are stored one after another, so r[0][2] lands in m[8].
            m[4 * col + row] = r[row][col];
        }
    }
}

void scriptedStylus1(double t, StylusPose& pose) {
    // The amplitudes stay inside the half-extents 80, 60 and 70 of the default workspace; a
    // smaller box set by setWorkspace is not taken into account.
    pose.position[0] = 60.0 * std::sin(0.5 * t);
    pose.position[1] = 40.0 * std::sin(0.7 * t + 0.5);
    pose.position[2] = 50.0 * std::sin(0.3 * t + 1.0);
    axisRotation(0.4 * std::sin(0.4 * t), 0.0, 0.0, 1.0, pose.rotation);
    pose.button1 = inWindow(t, 6.0, 3.0, 5.0);
    pose.button2 = false;
}

void scriptedStylus2(double t, StylusPose& pose) {
    pose.position[0] = 50.0 * std::cos(0.4 * t);
    pose.position[1] = 45.0 * std::sin(0.6 * t);
    pose.position[2] = 55.0 * std::cos(0.35 * t + 0.3);
    axisRotation(0.3 * std::sin(0.5 * t), 1.0, 0.0, 0.0, pose.rotation);
    pose.button1 = false;
    pose.button2 = inWindow(t, 5.0, 1.0, 2.5);
}

} // namespace tolvane::devsim
