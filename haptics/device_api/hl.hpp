// SPDX-License-Identifier: Apache-2.0
// Haptic rendering library: rendering contexts on opened devices, shape and effect identifiers,
// depth-buffer shapes with materials, button events dispatched on the client thread, state
// queries and the touch-workspace matrix. Matrices are 16 doubles in OpenGL element order
// (row r, column c at index 4c + r). Every call acts on the current context; with none current
// queries leave their buffer alone and the other calls do nothing.
// The constants are exported as data; their values belong to this library alone.
#pragma once

#include <cstdint>

#include "haptics/device_api/hd.hpp"

namespace tolvane {

using HlContext = std::uint32_t; // rendering context; 0 names none
using HlId = std::uint32_t;      // shape or effect identifier; 0 names none
using HlEnum = std::uint32_t;    // capability, face, property, event, thread, query or mode

// Capabilities of hlEnable.
extern const HlEnum HL_HAPTIC_CAMERA_VIEW;
extern const HlEnum HL_ADAPTIVE_VIEWPORT;
// Faces of hlTouchableFace and hlMaterialf.
extern const HlEnum HL_FRONT;
extern const HlEnum HL_BACK;
extern const HlEnum HL_FRONT_AND_BACK;
// Material properties of hlMaterialf.
extern const HlEnum HL_STIFFNESS;
extern const HlEnum HL_STATIC_FRICTION;
extern const HlEnum HL_DYNAMIC_FRICTION;
// Shape kind of hlBeginShape: the geometry drawn into the GL depth buffer up to hlEndShape.
extern const HlEnum HL_SHAPE_DEPTH_BUFFER;
// Events of hlAddEventCallback.
extern const HlEnum HL_EVENT_1BUTTONDOWN;
extern const HlEnum HL_EVENT_1BUTTONUP;
extern const HlEnum HL_EVENT_2BUTTONDOWN;
extern const HlEnum HL_EVENT_2BUTTONUP;
extern const HlEnum HL_EVENT_MOTION;
// Object filter of hlAddEventCallback: events on any shape or none.
extern const HlId HL_OBJECT_ANY;
// Threads a callback may be registered for; client-thread callbacks run inside hlCheckEvents.
extern const HlEnum HL_CLIENT_THREAD;
extern const HlEnum HL_COLLISION_THREAD;
// Queries of hlGetDoublev: positions 3 doubles (x, y, z), matrices 16, workspace 6 (low corner
// x, y, z, then high corner x, y, z) in the device's physical units.
extern const HlEnum HL_DEVICE_POSITION;
extern const HlEnum HL_PROXY_POSITION;
extern const HlEnum HL_DEVICE_TRANSFORM;
extern const HlEnum HL_VIEWTOUCH_MATRIX;
extern const HlEnum HL_TOUCHWORKSPACE_MATRIX;
extern const HlEnum HL_WORKSPACE;
// Matrix mode of hlMatrixMode.
extern const HlEnum HL_TOUCHWORKSPACE;

// What the device looked like when an event was raised; valid during the callback only.
struct HlEventCache {
    double devicePosition[3] = {0, 0, 0}; // reported position at the event
    int button1Down = 0;                  // button states after the event
    int button2Down = 0;
};

// Event callback: event, object, thread, state cache, and the user data given at registration.
using HlEventCallback = void (*)(HlEnum event, HlId object, HlEnum thread,
                                 const HlEventCache* cache, std::intptr_t userData);

// A new rendering context on an open device (0 when the handle names no open device).
HlContext hlCreateContext(HdHandle device);
// Later calls act on `context`; 0 selects none.
void hlMakeCurrent(HlContext context);
// Releases a context with its callbacks; the current context becomes none if it was this one.
void hlDeleteContext(HlContext context);
// Switches on a capability of the current context.
void hlEnable(HlEnum capability);
// Which faces of shapes can be touched.
void hlTouchableFace(HlEnum face);
// `count` new shape identifiers (the first is returned; they follow on consecutively).
HlId hlGenShapes(int count);
// `count` new effect identifiers (the first is returned; they follow on consecutively).
HlId hlGenEffects(int count);
// True when `effect` names a live effect.
bool hlIsEffect(HlId effect);
// Releases `count` shape identifiers starting at `shape`; only shapes generated on the current
// context are released.
void hlDeleteShapes(HlId shape, int count);
// Releases `count` effect identifiers starting at `effect` (no context needed).
void hlDeleteEffects(HlId effect, int count);
// Bracket one haptic frame of the current context: shapes, effect changes, registrations.
void hlBeginFrame();
void hlEndFrame();
// Stops a running effect (a stopped one stays stopped).
void hlStopEffect(HlId effect);
// Opens shape `shape` of kind `kind`; what is drawn into the GL depth buffer until hlEndShape
// becomes its geometry.
void hlBeginShape(HlEnum kind, HlId shape);
void hlEndShape();
// Sets a material property of the open shape.
void hlMaterialf(HlEnum face, HlEnum property, float value);
// Runs the client-thread callbacks of the events raised since the last check, on this thread.
// A callback that changes the current context leaves it changed for the caller.
void hlCheckEvents();
// Registers `callback` for `event` on the current context.
void hlAddEventCallback(HlEnum event, HlId object, HlEnum thread, HlEventCallback callback,
                        std::intptr_t userData);
// Fills `values` with the answer to `query` for the current context.
void hlGetDoublev(HlEnum query, double* values);
// Selects the matrix that the matrix calls below act on.
void hlMatrixMode(HlEnum mode);
// The selected matrix becomes the identity.
void hlLoadIdentity();
// The selected matrix M becomes M x `m`.
void hlMultMatrixd(const double* m);

} // namespace tolvane
