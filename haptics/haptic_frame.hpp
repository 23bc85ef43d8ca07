// Per-frame haptic readout (device positions in fitted haptic coordinates, row-major rotations).
#pragma once

namespace tolvane {

// Reads both devices into the scene state and runs their haptic frames (button events fire here).
void hapticFrame();

} // namespace tolvane
