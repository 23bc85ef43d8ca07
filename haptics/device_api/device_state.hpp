// State behind the device library (hd.hpp) and the rendering library (hl.hpp): the attached
// devices, contexts, identifiers and the call recording. Shared with the stylus simulation
// layer, which attaches devices and gives them stylus sources.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "haptics/device_api/hl.hpp"
#include "haptics/device_api/stylus_source.hpp"

namespace tolvane::devlib {

// One event registration of a context.
struct RegisteredCallback {
    HlEnum event;
    HlId object;
    HlEnum thread;
    HlEventCallback callback;
    std::intptr_t userData;
};

struct Device {
    std::string name;
    int failCode = 0; // nonzero: hdInitDevice hands out a handle and reports this error
    bool open = false;
    bool plugged = true; // false: unplugged while running, the stylus holds still
    HdHandle handle = HD_INVALID_HANDLE;

    double workspace[6] = {-80, -60, -70, 80, 60, 70}; // physical workspace, millimetres
    StylusPose stylus;                                 // buttons live in buttonDown
    double viewTouch[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool effectValid = true;
    // Creation on an open device fails: hlCreateContext, hlGenShapes, hlGenEffects return 0.
    bool failContext = false;
    bool failShapes = false;
    bool failEffects = false;

    bool reportedScripted = false;
    double reported[3] = {0, 0, 0};
    bool proxyScripted = false;
    double proxy[3] = {0, 0, 0};
    bool transformScripted = false;
    double transform[16] = {};

    bool buttonDown[2] = {false, false};
    std::deque<HlEnum> pendingEvents;

    std::unique_ptr<StylusSource> source; // fills the stylus at each hlBeginFrame; may be null
};

struct Context {
    HlContext id = 0;
    std::string device;
    double touchWorkspace[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    HlEnum matrixMode = 0;
    std::vector<HlEnum> enabled;
    HlEnum touchableFace = 0;
    int frameDepth = 0;
    HlId openShape = 0;
    std::vector<RegisteredCallback> callbacks;
};

struct Shape {
    HlContext context = 0;                                // the context it was generated on
    std::map<std::pair<HlEnum, HlEnum>, float> materials; // (face, property) -> value
    long coverage = -1;
};

struct Effect {
    bool valid = true;
    bool running = false;
};

struct Library {
    std::vector<Device> devices;
    std::vector<Context> contexts;
    std::map<HlId, Shape> shapes;
    std::map<HlId, Effect> effects;
    HlContext current = 0;
    HlContext nextContext = 1;
    HlId nextId = 1;
    HdHandle nextHandle = 0;
    HdError lastError;

    bool recording = false;
    std::vector<std::string> calls;
    bool captureDepth = false;
};

// The one library instance of the process.
Library& library();

Device* findDevice(const std::string& name);
Device* deviceByHandle(HdHandle handle);
Context* findContext(HlContext id);
// The current context and its device, or nullptr when none is current.
Context* currentContext();
Device* deviceOf(const Context& context);

// Whether calls are being recorded; callers test it before building the text of a call.
inline bool recording() {
    return library().recording;
}
// Appends a call to the recording when it is on.
void record(const std::string& call);
// Text name of a library constant, e.g. "HL_FRONT"; "?" for an unknown value.
const char* constantName(HlEnum value);

// Sets a button's state; a change raises its press or release event.
void setButton(Device& device, int button, bool down);

// The answers of the position queries for a device, as the current matrices map them.
void reportedPosition(const Device& device, const Context& context, double out[3]);

// Inverse of a 4x4 matrix in OpenGL element order by Gauss-Jordan elimination; false when the
// matrix is singular (then `out` is untouched).
bool invert4(const double m[16], double out[16]);

} // namespace tolvane::devlib
