// SPDX-License-Identifier: Apache-2.0
// Scripting and inspection of the simulated devices.
#include "haptics/stylus_sim/simulation.hpp"

#include <chrono>

namespace tolvane::devsim {

using namespace devlib;

namespace {

// The named device; attaches it when it is not there yet, so a script may start anywhere.
Device& device(const char* name) {
    // Setters go through here and so attach an unknown name; the query functions use findDevice
    // and leave the device list alone.
    return attachDevice(name);
}

// Kept outside the library state, so resetSimulation leaves a replaced clock in force.
Clock clockOverride = nullptr;

// The scripted paths of a StylusScript, timed from when the script was set.
class ScriptedSource : public StylusSource {
  public:
    // The start is read from whichever clock is in force now. Replacing the clock later shifts the
    // script's time, since start_ is not taken again.
    explicit ScriptedSource(StylusScript script) : script_(script), start_(clockSeconds()) {}
    void fill(const double[6], StylusPose& pose) override {
        script_(clockSeconds() - start_, pose);
    }

  private:
    StylusScript script_;
    double start_;
};

} // namespace

void resetSimulation() {
    // Devices are destroyed together with their sources, so a Device reference obtained earlier
    // must not be used after this.
    library() = Library{};
}

Device& attachDevice(const char* name) {
    // A name is attached once; a second call returns the same device with its stylus, source and
    // settings untouched.
    if (Device* d = findDevice(name)) {
        return *d;
    }
    Device& d = library().devices.emplace_back();
    d.name = name;
    for (int i = 0; i < 3; ++i) {
        // The box holds the low corner in 0 to 2 and the high corner in 3 to 5, so the midpoint on
        // x is (-80 + 80) * 0.5 = 0 by default.
        d.stylus.position[i] = (d.workspace[i] + d.workspace[3 + i]) * 0.5;
    }
    return d;
}

void failDeviceStart(const char* name, int errorCode) {
    device(name).failCode = errorCode;
}

void setStylusPosition(const char* name, double x, double y, double z) {
    Device& d = device(name);
    d.stylus.position[0] = x;
    d.stylus.position[1] = y;
    d.stylus.position[2] = z;
}

void setReportedPosition(const char* name, double x, double y, double z) {
    Device& d = device(name);
    // The flag makes the scripted value count, so that even (0, 0, 0) can be scripted. No function
    // here clears it again short of resetSimulation.
    d.reportedScripted = true;
    d.reported[0] = x;
    d.reported[1] = y;
    d.reported[2] = z;
}

void setProxyPosition(const char* name, double x, double y, double z) {
    Device& d = device(name);
    d.proxyScripted = true;
    d.proxy[0] = x;
    d.proxy[1] = y;
    d.proxy[2] = z;
}

void setDeviceTransform(const char* name, const double transform[16]) {
    Device& d = device(name);
    d.transformScripted = true;
    copy(transform, d.transform, 16);
}

void setViewTouchMatrix(const char* name, const double matrix[16]) {
    copy(matrix, device(name).viewTouch, 16);
}

// Only the box changes: the stylus is not moved to the new centre and may lie outside it.
void setWorkspace(const char* name, const double box[6]) {
    copy(box, device(name).workspace, 6);
}

void setEffectValid(const char* name, bool valid) {
    device(name).effectValid = valid;
}

void pressButton(const char* name, int button) {
    setButton(device(name), button, true);
}

void releaseButton(const char* name, int button) {
    setButton(device(name), button, false);
}

double clockSeconds() {
    if (clockOverride != nullptr) {
        return clockOverride();
    }
    // The origin is fixed at the first call that reaches this line, so the steady clock's readings
    // start near zero and keep that origin even after a replacement clock has been used and
    // removed.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void setClock(Clock clock) {
    clockOverride = clock;
}

void setStylusSource(const char* name, std::unique_ptr<StylusSource> source) {
    // The previous source is destroyed here. For a 3-D mouse source that also frees the mouse for
    // another stylus.
    device(name).source = std::move(source);
}

std::unique_ptr<StylusSource> takeStylusSource(const char* name) {
    Device* d = findDevice(name);
    // Moving out leaves the device's source null, so the stylus then holds still. The caller owns
    // the result and can hand it back through setStylusSource.
    return d != nullptr ? std::move(d->source) : nullptr;
}

std::vector<std::string> attachedDevices() {
    std::vector<std::string> names;
    for (const Device& d : library().devices) {
        names.push_back(d.name);
    }
    return names;
}

void setStylusScript(const char* name, StylusScript script) {
    setStylusSource(name, std::make_unique<ScriptedSource>(script));
}

void unplugDevice(const char* name) {
    Device& d = device(name);
    // The source is kept, not dropped, which is what lets plugDevice resume it. Both buttons are
    // released explicitly because a source that is no longer asked cannot report their release.
    d.plugged = false;
    setButton(d, 1, false);
    setButton(d, 2, false);
}

void plugDevice(const char* name) {
    device(name).plugged = true;
}

void failCreation(const char* name, Creation what) {
    Device& d = device(name);
    // Each flag is or-ed with the request, so failures add up over calls: Context and then Effects
    // leaves both failing.
    d.failContext = d.failContext || what == Creation::Context;
    d.failShapes = d.failShapes || what == Creation::Shapes;
    d.failEffects = d.failEffects || what == Creation::Effects;
}

void recordCalls(bool on) {
    library().recording = on;
}

const std::vector<std::string>& recordedCalls() {
    // This is the live list, not a copy: it grows with further calls while recording is on, and
    // clearRecordedCalls empties it under the caller.
    return library().calls;
}

void clearRecordedCalls() {
    library().calls.clear();
}

void captureShapeDepth(bool on) {
    library().captureDepth = on;
}

long shapeCoverage(HlId shape) {
    auto it = library().shapes.find(shape);
    // An unknown or deleted shape gives the same -1 as one never captured, while 0 means a capture
    // that covered no pixel.
    return it == library().shapes.end() ? -1 : it->second.coverage;
}

bool shapeMaterial(HlId shape, HlEnum face, HlEnum property, float& value) {
    auto it = library().shapes.find(shape);
    if (it == library().shapes.end()) {
        return false;
    }
    // Values are kept per pair of face and property, so one set for another face is not found.
    // `value` is left untouched whenever the answer is false.
    auto m = it->second.materials.find({face, property});
    if (m == it->second.materials.end()) {
        return false;
    }
    value = m->second;
    return true;
}

HlContext currentContext() {
    return library().current;
}

bool contextExists(HlContext context) {
    return findContext(context) != nullptr;
}

std::vector<RegisteredCallback> eventCallbacks(HlContext context) {
    const Context* c = findContext(context);
    // The registrations are returned as a copy, so the caller may go through them while callbacks
    // are added or removed.
    return c != nullptr ? c->callbacks : std::vector<RegisteredCallback>{};
}

bool touchWorkspaceMatrix(HlContext context, double out[16]) {
    const Context* c = findContext(context);
    if (c == nullptr) {
        return false;
    }
    copy(c->touchWorkspace, out, 16);
    return true;
}

HlEnum matrixMode(HlContext context) {
    const Context* c = findContext(context);
    return c != nullptr ? c->matrixMode : 0;
}

bool frameOpen(HlContext context) {
    const Context* c = findContext(context);
    // A depth above zero means that at least one begun frame still waits for its end.
    return c != nullptr && c->frameDepth > 0;
}

bool capabilityEnabled(HlContext context, HlEnum capability) {
    const Context* c = findContext(context);
    if (c == nullptr) {
        return false;
    }
    for (HlEnum e : c->enabled) {
        if (e == capability) {
            return true;
        }
    }
    return false;
}

bool deviceOpen(const char* name) {
    const Device* d = findDevice(name);
    // An attached device is not necessarily open: attachDevice alone only makes the name known.
    return d != nullptr && d->open;
}

int liveShapeCount() {
    return int(library().shapes.size());
}

int liveEffectCount() {
    return int(library().effects.size());
}

} // namespace tolvane::devsim
