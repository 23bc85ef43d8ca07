// Arm model and world axes.
#include "render/arm_model.hpp"

namespace tolvane {

void drawArm(int) {}
void drawWorldAxes() {}

} // namespace tolvane
