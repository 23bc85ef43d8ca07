// Exact float results of the kinematics' trigonometry; see angle_trig.hpp.
#include "kinematics/angle_trig.hpp"

#include <cmath>

#include "kinematics/matrix4f.hpp"

namespace tolvane {

void cosSinDegrees(float degrees, float& c, float& s) {
    if (degrees == 0.0f) {
        // cos(+-0) = 1 and sin(+-0) = +-0 exactly; joints at rest are common.
        c = 1.0f;
        s = degrees;
        return;
    }
    const double t = degrees * kDegToRad;
    c = static_cast<float>(std::cos(t));
    s = static_cast<float>(std::sin(t));
}

float atan2Degrees(double y, double x) {
    return static_cast<float>(std::atan2(y, x) * kRadToDeg);
}

float bendDegrees(double z, double r) {
    return static_cast<float>(90.0 - std::atan2(z, r) * kRadToDeg);
}

} // namespace tolvane
