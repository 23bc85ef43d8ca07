// Fits each device's touch workspace to its fixed box of the scene (double precision).
#pragma once

namespace tolvane {

// Refits the touch workspace of every device that has a rendering context.
void updateWorkspaces();

} // namespace tolvane
