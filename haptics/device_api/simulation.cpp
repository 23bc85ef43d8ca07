// Scripting and inspection of the simulated devices.
#include "haptics/device_api/simulation.hpp"

#include "haptics/device_api/sim_state.hpp"

namespace tolvane::devsim {

using namespace detail;

namespace {

// The named device; attaches it when it is not there yet, so a script may start anywhere.
Device& device(const char* name) {
    if (Device* d = findDevice(name)) {
        return *d;
    }
    // attachDevice returns nothing and stores a copy, so the device is looked up again to get a
    // reference to the stored one.
    attachDevice(name);
    return *findDevice(name);
}

void copy(const double* from, double* to, int n) {
    for (int i = 0; i < n; ++i) {
        to[i] = from[i];
    }
}

// Only a change of state queues an event: press, press, release gives one down and one up. The
// range test must stay ahead of the array access.
void raise(Device& d, int button, bool down) {
    if (button < 1 || button > 2 || d.buttonDown[button - 1] == down) {
        return;
    }
    d.buttonDown[button - 1] = down;
    if (button == 1) {
        d.pendingEvents.push_back(down ? HL_EVENT_1BUTTONDOWN : HL_EVENT_1BUTTONUP);
    } else {
        d.pendingEvents.push_back(down ? HL_EVENT_2BUTTONDOWN : HL_EVENT_2BUTTONUP);
    }
}

} // namespace

void resetSimulation() {
    // Assigning a fresh Library drops devices, contexts, shapes and recorded calls in one go, so a
    // device or context pointer obtained earlier must not be used afterwards.
    library() = Library{};
}

void attachDevice(const char* name) {
    if (findDevice(name) != nullptr) {
        // A second attach under the same name keeps the device and whatever was scripted on it.
        return;
    }
    Device d;
    d.name = name;
    for (int i = 0; i < 3; ++i) {
        // The stylus starts at the centre of the box, whose low corner is in entries 0 to 2 and
        // high corner in 3 to 5: a low x of -100 and a high x of 60 give -20.
        d.stylus[i] = (d.workspace[i] + d.workspace[3 + i]) * 0.5;
    }
    library().devices.push_back(d);
}

void failDeviceStart(const char* name, int errorCode) {
    device(name).failCode = errorCode;
}

void setStylusPosition(const char* name, double x, double y, double z) {
    Device& d = device(name);
    d.stylus[0] = x;
    d.stylus[1] = y;
    d.stylus[2] = z;
}

void setReportedPosition(const char* name, double x, double y, double z) {
    Device& d = device(name);
    // The flag marks the position as scripted, which setStylusPosition does not do. No setter here
    // clears it; resetSimulation does so by discarding the device.
    d.reportedScripted = true;
    d.reported[0] = x;
    d.reported[1] = y;
    d.reported[2] = z;
}

void setProxyPosition(const char* name, double x, double y, double z) {
    Device& d = device(name);
    // The proxy has a flag of its own, so it can be scripted while the reported position is not.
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

void setWorkspace(const char* name, const double box[6]) {
    // The stylus is not centred again, because attachDevice does that only once; call
    // setStylusPosition if it should lie within the new box.
    copy(box, device(name).workspace, 6);
}

void setEffectValid(const char* name, bool valid) {
    device(name).effectValid = valid;
}

void pressButton(const char* name, int button) {
    raise(device(name), button, true);
}

void releaseButton(const char* name, int button) {
    raise(device(name), button, false);
}

void setStylusScript(const char* name, StylusScript script) {
    Device& d = device(name);
    d.script = script;
    // Setting a script restarts its time base, even if it is the same script. The steady clock is
    // used because changes to the system time do not move it.
    d.scriptStart = std::chrono::steady_clock::now();
}

void recordCalls(bool on) {
    // Switching recording off keeps the calls gathered so far; clearRecordedCalls empties the
    // list.
    library().recording = on;
}

// This refers to the live list, which grows and is cleared under the caller; copy it to keep a
// snapshot.
const std::vector<std::string>& recordedCalls() {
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
    // An unknown shape gives -1, which cannot be a count of pixels.
    return it == library().shapes.end() ? -1 : it->second.coverage;
}

// The value is written only when the result is true, so a default set by the caller survives a
// miss.
bool shapeMaterial(HlId shape, HlEnum face, HlEnum property, float& value) {
    auto it = library().shapes.find(shape);
    if (it == library().shapes.end()) {
        return false;
    }
    // The pair must match exactly, with no fallback from one face to another. Using find keeps the
    // query from creating an entry.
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
    // The caller gets a copy that outlives the context. Empty means either no registrations or no
    // such context; contextExists tells them apart.
    return c != nullptr ? c->callbacks : std::vector<RegisteredCallback>{};
}

bool touchWorkspaceMatrix(HlContext context, double out[16]) {
    const Context* c = findContext(context);
    if (c == nullptr) {
        // The output array is left untouched in this case.
        return false;
    }
    copy(c->touchWorkspace, out, 16);
    return true;
}

HlEnum matrixMode(HlContext context) {
    const Context* c = findContext(context);
    // Zero stands for an unknown context.
    return c != nullptr ? c->matrixMode : 0;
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
    // The plain lookup is used instead of device(), so that asking about a name does not attach
    // it.
    const Device* d = findDevice(name);
    return d != nullptr && d->open;
}

int liveShapeCount() {
    // Shapes of all contexts are counted, whichever one is current.
    return int(library().shapes.size());
}

int liveEffectCount() {
    return int(library().effects.size());
}

const char* constantName(HlEnum value) {
    struct Named {
        const HlEnum* value;
        const char* name;
    };
    // The rows hold addresses, so each comparison reads the constant itself and no value is
    // repeated here. A new constant needs its own row, or it is reported as "?".
    static const Named names[] = {
        {&HL_HAPTIC_CAMERA_VIEW, "HL_HAPTIC_CAMERA_VIEW"},
        {&HL_ADAPTIVE_VIEWPORT, "HL_ADAPTIVE_VIEWPORT"},
        {&HL_FRONT, "HL_FRONT"},
        {&HL_BACK, "HL_BACK"},
        {&HL_FRONT_AND_BACK, "HL_FRONT_AND_BACK"},
        {&HL_STIFFNESS, "HL_STIFFNESS"},
        {&HL_STATIC_FRICTION, "HL_STATIC_FRICTION"},
        {&HL_DYNAMIC_FRICTION, "HL_DYNAMIC_FRICTION"},
        {&HL_SHAPE_DEPTH_BUFFER, "HL_SHAPE_DEPTH_BUFFER"},
        {&HL_EVENT_1BUTTONDOWN, "HL_EVENT_1BUTTONDOWN"},
        {&HL_EVENT_1BUTTONUP, "HL_EVENT_1BUTTONUP"},
        {&HL_EVENT_2BUTTONDOWN, "HL_EVENT_2BUTTONDOWN"},
        {&HL_EVENT_2BUTTONUP, "HL_EVENT_2BUTTONUP"},
        {&HL_EVENT_MOTION, "HL_EVENT_MOTION"},
        {&HL_OBJECT_ANY, "HL_OBJECT_ANY"},
        {&HL_CLIENT_THREAD, "HL_CLIENT_THREAD"},
        {&HL_COLLISION_THREAD, "HL_COLLISION_THREAD"},
        {&HL_DEVICE_POSITION, "HL_DEVICE_POSITION"},
        {&HL_PROXY_POSITION, "HL_PROXY_POSITION"},
        {&HL_DEVICE_TRANSFORM, "HL_DEVICE_TRANSFORM"},
        {&HL_VIEWTOUCH_MATRIX, "HL_VIEWTOUCH_MATRIX"},
        {&HL_TOUCHWORKSPACE_MATRIX, "HL_TOUCHWORKSPACE_MATRIX"},
        {&HL_WORKSPACE, "HL_WORKSPACE"},
        {&HL_TOUCHWORKSPACE, "HL_TOUCHWORKSPACE"},
    };
    for (const Named& n : names) {
        if (*n.value == value) {
            return n.name;
        }
    }
    return "?";
}

} // namespace tolvane::devsim
