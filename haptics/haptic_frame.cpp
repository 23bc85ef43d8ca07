// Per-frame haptic readout.
#include "haptics/haptic_frame.hpp"

namespace tolvane {

void hapticFrame() {}

} // namespace tolvane
