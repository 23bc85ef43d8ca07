// Drawing primitives.
#include "render/primitives.hpp"

namespace tolvane {

void drawSolidCylinder(float, float) {}
void drawWireCylinder(float, float, float) {}
void drawTintedCylinder(float, float, float) {}
void drawJointCylinder(float, float) {}
void drawYoke(float, float, float, float) {}
void drawAxisTriad(float) {}

} // namespace tolvane
