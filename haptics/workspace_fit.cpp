// Touch workspace fit.
#include "haptics/workspace_fit.hpp"

namespace tolvane {

void updateWorkspaces() {}

} // namespace tolvane
