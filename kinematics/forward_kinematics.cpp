// Forward kinematics of the PA10 chain.
#include "kinematics/forward_kinematics.hpp"

namespace tolvane {

void computeForwardKinematics() {}

void checkEulerRoundTrip() {}

} // namespace tolvane
