// SPDX-License-Identifier: Apache-2.0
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

// One attached device under its name: whether it is open, its stylus and what is scripted on it.
struct Device {
    std::string name;    // what hdInitDevice opens it by
    int failCode = 0;    // nonzero: hdInitDevice hands out a handle and reports this error
    bool open = false;   // hdInitDevice succeeded and no hdDisableDevice since
    bool plugged = true; // false: unplugged while running, the stylus holds still
    HdHandle handle = HD_INVALID_HANDLE; // from hdInitDevice, also when it failed to start

    double workspace[6] = {-80, -60, -70, 80, 60, 70}; // physical workspace, millimetres
    StylusPose stylus;                                 // buttons live in buttonDown
    // View-touch matrix of every context on the device, OpenGL element order.
    double viewTouch[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool effectValid = true; // effects generated on its contexts answer hlIsEffect with true
    // Creation on an open device fails: hlCreateContext, hlGenShapes, hlGenEffects return 0.
    bool failContext = false;
    bool failShapes = false;
    bool failEffects = false;

    // Scripted answers of HL_DEVICE_POSITION, HL_PROXY_POSITION (both in view coordinates) and
    // HL_DEVICE_TRANSFORM (OpenGL element order); each flag says its value holds.
    bool reportedScripted = false;
    double reported[3] = {0, 0, 0};
    bool proxyScripted = false;
    double proxy[3] = {0, 0, 0};
    bool transformScripted = false;
    double transform[16] = {};

    bool buttonDown[2] = {false, false}; // buttons 1 and 2 held
    std::deque<HlEnum> pendingEvents;    // raised events the next hlCheckEvents delivers

    std::unique_ptr<StylusSource> source; // fills the stylus at each hlBeginFrame; may be null
    std::string sourceName; // the name its source was attached by ("scripted"); empty: none
};

// One rendering context from hlCreateContext, bound to a device by name.
struct Context {
    HlContext id = 0;   // from 1 up; 0 stands for no context
    std::string device; // name of the device it was created on
    // Touch-workspace matrix, OpenGL element order; maps touch coordinates to the physical
    // workspace (millimetres).
    double touchWorkspace[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    HlEnum matrixMode = 0;       // from hlMatrixMode; 0 before any
    std::vector<HlEnum> enabled; // capabilities passed to hlEnable, in call order
    HlEnum touchableFace = 0;    // from hlTouchableFace; 0 before any
    int frameDepth = 0;          // hlBeginFrame calls not yet ended
    HlId openShape = 0;          // shape between hlBeginShape and hlEndShape; 0 when none
    std::vector<RegisteredCallback> callbacks; // in registration order
};

// A shape identifier from hlGenShapes and what was captured of it.
struct Shape {
    HlContext context = 0;                                // the context it was generated on
    std::map<std::pair<HlEnum, HlEnum>, float> materials; // (face, property) -> value
    long coverage = -1; // covered pixels at its last depth capture; -1 when never captured
};

// An effect identifier from hlGenEffects.
struct Effect {
    bool valid = true;    // what hlIsEffect answers
    bool running = false; // cleared by hlStopEffect
};

// The whole state of both libraries; resetSimulation replaces it with a fresh one.
struct Library {
    std::deque<Device> devices;     // in the order they were attached; never moved
    std::vector<Context> contexts;  // live contexts, in creation order
    std::map<HlId, Shape> shapes;   // live shapes by identifier
    std::map<HlId, Effect> effects; // live effects by identifier
    HlContext current = 0;          // current context; 0 when none
    HlContext nextContext = 1;      // identifier of the next context created
    HlId nextId = 1;                // next shape or effect identifier; the two share one range
    HdHandle nextHandle = 0;        // last handle given out; the next is one more
    HdError lastError;              // what the next hdGetError returns, then cleared

    bool recording = false;         // calls are being appended to `calls`
    std::vector<std::string> calls; // recorded calls as text, oldest first
    bool captureDepth = false;      // hlEndShape captures the shape's depth coverage
};

// The one library instance of the process: made at the first call and never destroyed, so the
// exit handlers may use it however late they run.
Library& library();

// The attached device of that name, or nullptr.
Device* findDevice(const std::string& name);
// The device holding `handle` (open or failed to start), or nullptr; never for
// HD_INVALID_HANDLE.
Device* deviceByHandle(HdHandle handle);
// The live context `id`, or nullptr (always for 0).
Context* findContext(HlContext id);
// The current context, or nullptr when none is current.
Context* currentContext();
// The device `context` was created on, or nullptr when it is no longer attached.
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

// Copies `n` doubles from `from` to `to`.
inline void copy(const double* from, double* to, int n) {
    for (int i = 0; i < n; ++i) {
        to[i] = from[i];
    }
}

} // namespace tolvane::devlib
