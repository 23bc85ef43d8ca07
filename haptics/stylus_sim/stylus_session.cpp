// SPDX-License-Identifier: Apache-2.0
// Stylus sources attached and detached at run time, the devices started as they come, and the
// styluses' status.
#include "haptics/stylus_sim/stylus_session.hpp"

#include "haptics/device_api/device_state.hpp"
#include "haptics/haptic_session.hpp"
#include "haptics/stylus_sim/simulation.hpp"
#include "haptics/stylus_sim/stylus_recording.hpp"
#include "haptics/stylus_sim/stylus_sources.hpp"
#include "haptics/workspace_fit.hpp"

namespace tolvane::devsim {

namespace {

const char* const kNames[2] = {kDevice1Name, kDevice2Name};

// Stylus index 0 or 1's device, or nullptr when it was never attached.
Device* deviceOf(int index) {
    return devlib::findDevice(kNames[index]);
}

// Whether stylus index 0 or 1 has a source driving its plugged-in device.
bool hasSource(int index) {
    const Device* d = deviceOf(index);
    return d != nullptr && d->plugged && d->source != nullptr;
}

// Whether device 1 runs: start-up made its context.
bool device1Runs() {
    return hapticSession.hapticContext1 != 0;
}

// Starts the devices that have a source and do not run yet, as far as device 1 allows.
void startDevices() {
    bool started = false;
    if (!device1Runs()) {
        if (hasSource(0)) {
            started = startHaptics() > 0;
        }
    } else if (hasSource(1) && hapticSession.hapticContext2 == 0) {
        started = startDevice2() == 1;
    }
    if (started) {
        updateWorkspaces();
    }
}

} // namespace

AttachResult attachSource(int stylus, const std::string& name) {
    AttachResult result;
    if (stylus != 1 && stylus != 2) {
        result.message = "no stylus " + std::to_string(stylus) + " (the styluses are 1 and 2)";
        return result;
    }
    StylusSourceName source;
    if (!parseStylusSource(name, source, result.message)) {
        return result;
    }
    const int first = stylus - 1;
    const int other = 1 - first;
    // One hub of controllers and one 3-D mouse connection drive a stylus each at most.
    const bool live =
        source.kind == StylusSourceKind::Controllers || source.kind == StylusSourceKind::Spacemouse;
    if (live && hasSource(other) && deviceOf(other)->sourceName == source.name) {
        result.message = "stylus source \"" + name + "\" drives stylus " +
                         std::to_string(other + 1) + " already";
        return result;
    }
    const int room = first == 0 && !hasSource(1) ? 2 : 1;
    // The old sources go first (a 3-D mouse or controller is let go before it is taken again);
    // a recording around them stays.
    std::unique_ptr<StylusSource> wrappers[2];
    for (int i = first; i < first + room; ++i) {
        if (Device* d = deviceOf(i)) {
            wrappers[i] = takeRecordingWrapper(kNames[i]);
            d->sourceName.clear();
        }
    }
    const int n = attachStylusSource(source, first, room, kNames, result.message);
    for (int i = first; i < first + room; ++i) {
        const bool filled = i < first + n;
        if (filled) {
            plugDevice(kNames[i]);
        } else if (i == first && deviceOf(i) != nullptr) {
            unplugDevice(kNames[i]); // its old source is gone and no new one came
        }
        if (deviceOf(i) != nullptr) {
            restoreRecordingWrapper(kNames[i], std::move(wrappers[i]), filled);
        }
    }
    if (n > 0) {
        result.attached = true;
        result.first = stylus;
        result.count = n;
        result.message.clear();
        startDevices();
        result.hapticsActive = device1Runs() ? 1 : 0;
    }
    return result;
}

void detachSource(int stylus) {
    if ((stylus != 1 && stylus != 2) || !hasSource(stylus - 1)) {
        return;
    }
    const char* name = kNames[stylus - 1];
    std::unique_ptr<StylusSource> wrapper = takeRecordingWrapper(name);
    unplugDevice(name);
    restoreRecordingWrapper(name, std::move(wrapper), false);
    deviceOf(stylus - 1)->sourceName.clear();
}

StylusStatus stylusStatus(int stylus) {
    StylusStatus status;
    const Device* d = stylus == 1 || stylus == 2 ? deviceOf(stylus - 1) : nullptr;
    if (d == nullptr) {
        return status;
    }
    for (int i = 0; i < 3; ++i) {
        status.position[i] = d->stylus.position[i];
    }
    for (int i = 0; i < 16; ++i) {
        status.rotation[i] = d->stylus.rotation[i];
    }
    status.button1 = d->buttonDown[0];
    status.button2 = d->buttonDown[1];
    if (!d->plugged || d->source == nullptr) {
        return status;
    }
    status.source = d->sourceName;
    status.sourceConnected = d->source->connected();
    // A device that was tried holds the handle hdInitDevice gave it, also when it failed.
    status.connection = d->open                          ? StylusConnection::Running
                        : d->handle != HD_INVALID_HANDLE ? StylusConnection::Failed
                                                         : StylusConnection::Waiting;
    return status;
}

std::shared_ptr<ReplayTimeline> stylusReplay(int stylus) {
    return stylus == 1 || stylus == 2 ? replayOn(kNames[stylus - 1]) : nullptr;
}

} // namespace tolvane::devsim
