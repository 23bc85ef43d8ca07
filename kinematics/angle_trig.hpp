// SPDX-License-Identifier: Apache-2.0
// The trigonometry of the arm kinematics in the exact form its results are defined by: the C
// library's double-precision cos, sin and atan2, with degrees converted by kDegToRad and
// kRadToDeg, and every result rounded to float. Each routine returns exactly that float; the
// solver calls them several times per pass, so they take a faster route where it provably
// rounds to the same float, and the library's otherwise.
#pragma once

namespace tolvane {

// c = float(cos(degrees * kDegToRad)), s = float(sin(degrees * kDegToRad)); degrees in, unitless.
void cosSinDegrees(float degrees, float& c, float& s);
// cosSinDegrees of two angles at once (formed side by side): c[i], s[i] of degrees[i].
void cosSinDegrees(const float degrees[2], float c[2], float s[2]);

// float(atan2(y, x) * kRadToDeg): the direction angle of (x, y) in degrees, in [-180, 180].
float atan2Degrees(double y, double x);

// float(90 - atan2(z, r) * kRadToDeg): degrees from the z axis of a direction with height z and
// horizontal length r >= 0, in [0, 180].
float bendDegrees(double z, double r);

// The two aim angles of a direction and the cosines and sines the chain needs of them.
struct AimTrig {
    float twist = 0, bend = 0;        // degrees
    float cosTwist = 1, sinTwist = 0; // as cosSinDegrees(twist) gives them
    float cosBend = 1, sinBend = 0;   // as cosSinDegrees(bend) gives them
};

// twist = atan2Degrees(y, x) and bend = bendDegrees(z, sqrt(x^2 + y^2)) of direction (x, y, z),
// with their cosines and sines; the trig is read off the direction itself where that is certain.
AimTrig aimWithTrig(double x, double y, double z);

} // namespace tolvane
