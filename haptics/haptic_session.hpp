// Haptic device start-up, rendering contexts, stylus button events and shutdown.
#pragma once

namespace tolvane {

// Opens "Default PHANToM" (required) and "PHANToM2" (optional); 1 when device 1 runs, else 0.
int startHaptics();
// Releases shapes, effects, contexts and devices (called on exit when haptics are active).
void stopHaptics();

} // namespace tolvane
