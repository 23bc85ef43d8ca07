// Wrist solve.
#include "kinematics/wrist_solver.hpp"

namespace tolvane {

void solveWrist(int) {}

} // namespace tolvane
