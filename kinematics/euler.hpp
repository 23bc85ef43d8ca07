// SPDX-License-Identifier: Apache-2.0
// Conversion between three Euler angles and a rotation matrix (Shoemake's packed order codes).
// Angles are radians; matrices are the row-major Matrix4f of matrix4f.hpp.
#pragma once

#include "kinematics/matrix4f.hpp"

namespace tolvane {

// Three angles in radians in the order the code names them, plus the order code as a float in w.
struct EulerAngles {
    float x = 0, y = 0, z = 0, w = 0;
};

// Order code 21: rotating axes, no repetition, odd parity, inner axis Z: M = Rx(x) Ry(y) Rz(z).
constexpr int kEulerXYZr = 21;
// Order code 23: rotating axes, repetition, odd parity, inner axis Z: M = Rz(x) Ry(y) Rz(z).
constexpr int kEulerZYZr = 23;

// m = the rotation described by `angles` under the order code in angles.w; translation zero.
void eulerToMatrix(EulerAngles angles, Matrix4f& m);
// Angles (radians) of the upper-left 3 x 3 block of m under `order`; w = order as a float.
EulerAngles eulerFromMatrix(const Matrix4f& m, int order);

} // namespace tolvane
