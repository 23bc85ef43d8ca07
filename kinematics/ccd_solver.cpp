// CCD solver.
#include "kinematics/ccd_solver.hpp"

namespace tolvane {

namespace {
SolverHooks solverHooks;
int solveDepth = 0;
} // namespace

void setSolverHooks(const SolverHooks& hooks) {
    solverHooks = hooks;
}

int animatedSolveInProgress() {
    return solveDepth > 0 ? 1 : 0;
}

int lastSolvePasses() {
    return 0;
}

void solveArm(int, int) {}

} // namespace tolvane
