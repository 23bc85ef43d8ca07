// The pop-up menu on the middle mouse button.
#include "app/menu.hpp"

namespace tolvane {

void buildMenu() {}

void menuSelect(int) {}

} // namespace tolvane
