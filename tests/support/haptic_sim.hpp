// SPDX-License-Identifier: Apache-2.0
// Test helpers for the haptic side: a clean simulated device library, a recorded message box,
// and a started session on simulated styluses.
#pragma once

#include <string>
#include <vector>

#include "app/scene_state.hpp"
#include "haptics/haptic_session.hpp"
#include "haptics/message_box.hpp"
#include "haptics/stylus_sim/simulation.hpp"

namespace tolvane::test {

// Texts shown through the message box since the last resetHaptics().
inline std::vector<std::string> shownMessages;

inline void recordMessage(const char* text) {
    shownMessages.emplace_back(text);
}

// No device attached, no context, nothing recorded; the message box only records its text.
inline void resetHaptics() {
    devsim::resetSimulation();
    resetHapticSession();
    shownMessages.clear();
    setMessagePresenter(recordMessage);
}

// Attaches the named devices and runs the start-up; its result goes to hapticsActive.
inline int startWith(bool device1, bool device2) {
    if (device1) {
        devsim::attachDevice(kDevice1Name);
    }
    if (device2) {
        devsim::attachDevice(kDevice2Name);
    }
    scene.hapticsActive = startHaptics();
    return scene.hapticsActive;
}

// Index of `call` in the recorded calls at or after `from`; -1 when absent.
inline int findCall(const std::string& call, int from = 0) {
    const std::vector<std::string>& calls = devsim::recordedCalls();
    for (int i = from; i < int(calls.size()); ++i) {
        if (calls[size_t(i)] == call) {
            return i;
        }
    }
    return -1;
}

// How often `call` was recorded.
inline int countCalls(const std::string& call) {
    int n = 0;
    for (const std::string& c : devsim::recordedCalls()) {
        n += c == call ? 1 : 0;
    }
    return n;
}

} // namespace tolvane::test
