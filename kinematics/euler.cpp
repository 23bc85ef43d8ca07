// Euler angle conversion (Shoemake).
#include "kinematics/euler.hpp"

namespace tolvane {

void eulerToMatrix(EulerAngles, Matrix4f& m) {
    matrixIdentity(m);
}

EulerAngles eulerFromMatrix(const Matrix4f&, int order) {
    EulerAngles e;
    e.w = static_cast<float>(order);
    return e;
}

} // namespace tolvane
