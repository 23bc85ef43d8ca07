// SPDX-License-Identifier: Apache-2.0
// The rate law that live stylus sources share: an axis held at full deflection moves the stylus
// at half the workspace's width (its x extent) per second, or turns it at 90 degrees per second
// about one of the device's fixed axes. The inner 10 % of each axis's travel is a dead zone, and
// the rest is scaled to start from zero at its edge; beyond full deflection is clamped. The
// stylus point stays inside the workspace box. A pause between two frames counts as at most
// kLongestStep seconds.
//
// Units are those of the device's physical workspace: millimetres, OpenGL-style axes (x right,
// y up, z toward the user).
#pragma once

#include "haptics/device_api/stylus_source.hpp"

namespace tolvane::devsim {

inline constexpr double kDeadZone = 0.10;    // fraction of an axis's travel
inline constexpr double kTurnRate = 90.0;    // degrees per second at full deflection
inline constexpr double kLongestStep = 0.25; // seconds

// What a device's axes and buttons ask for, after the dead zone.
struct Demand {
    double move[3] = {0, 0, 0}; // fraction of full speed along x, y, z, from -1 to 1
    double turn[3] = {0, 0, 0}; // fraction of full turning rate about x, y, z, from -1 to 1
    bool button1 = false;
    bool button2 = false;
};

// The fraction of full deflection that `raw` asks for when `full` is full deflection: clamped
// to [-1, 1], zero inside the dead zone, scaled from zero at its edge.
double deflection(double raw, double full);

// The time steps of one stylus on the simulation's clock (clockSeconds).
class StepClock {
  public:
    // Seconds since the previous call, at most kLongestStep; zero on the first call.
    double step();

  private:
    double last_ = 0;
    bool timed_ = false;
};

// Moves and turns `pose` by `demand` over `seconds` inside `workspace` (low corner x, y, z, then
// high corner x, y, z, millimetres) and sets its buttons from the demand. A turn leaves a
// rotation, orthonormal to rounding; a held rotation that is none (all zero, say) is taken as the
// identity, so that the turn alone is the new one.
void applyDemand(const Demand& demand, double seconds, const double workspace[6], StylusPose& pose);

} // namespace tolvane::devsim
