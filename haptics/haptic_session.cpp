// Haptic device start-up and shutdown. No device library is attached yet: device 1 never starts.
#include "haptics/haptic_session.hpp"

namespace tolvane {

int startHaptics() {
    return 0;
}
void stopHaptics() {}

} // namespace tolvane
