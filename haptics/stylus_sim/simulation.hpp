// SPDX-License-Identifier: Apache-2.0
// Simulated stylus devices behind the device and rendering libraries, for tests and the
// demonstration viewer. A device is attached under a name; hdInitDevice of that name opens it.
// Its stylus is moved by hand through the calls below or by a stylus source (scripted paths,
// live controllers, a replayed recording).
//
// A stylus sits at a point of its physical workspace (the HL_WORKSPACE box, millimetres).
// HL_DEVICE_POSITION reports it in the coordinates set up by the context's matrices: the stylus
// point mapped by the inverse of the touch-workspace matrix, then by the inverse of the
// view-touch matrix. A reported position may also be scripted directly. The proxy follows the
// reported position and the device transform is a pure translation to it, unless scripted.
//
// Everything runs on the calling thread; nothing is locked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "haptics/device_api/device_state.hpp"
#include "haptics/device_api/hl.hpp"
#include "haptics/device_api/stylus_source.hpp"

namespace tolvane::devsim {

// One stylus reading (stylus_source.hpp).
using StylusPose = tolvane::StylusPose;
// One event registration of a context (device_state.hpp).
using RegisteredCallback = devlib::RegisteredCallback;
// One attached device (device_state.hpp).
using Device = devlib::Device;

// Forgets every device, context, identifier, event and recorded call; recording switches off.
void resetSimulation();

// Attaches a device under `name` with a workspace from (-80, -60, -70) to (80, 60, 70), the
// stylus at its centre, the identity as view-touch matrix and a valid effect; a device already
// attached under `name` stays as it is. Returns the device, which stays where it is until
// resetSimulation (its `source` may be set directly).
Device& attachDevice(const char* name);
// The attached device starts opening but fails: hdInitDevice returns a handle and sets
// `errorCode`; such a handle can still be disabled.
void failDeviceStart(const char* name, int errorCode);

// Stylus point in the physical workspace (millimetres).
void setStylusPosition(const char* name, double x, double y, double z);
// HL_DEVICE_POSITION answers exactly (x, y, z) from now on, whatever the matrices.
void setReportedPosition(const char* name, double x, double y, double z);
// HL_PROXY_POSITION answers exactly (x, y, z) from now on.
void setProxyPosition(const char* name, double x, double y, double z);
// HL_DEVICE_TRANSFORM answers these 16 doubles (OpenGL element order) from now on.
void setDeviceTransform(const char* name, const double transform[16]);
// The view-touch matrix of every context on the device (16 doubles, OpenGL element order).
void setViewTouchMatrix(const char* name, const double matrix[16]);
// The physical workspace: low corner x, y, z, then high corner x, y, z.
void setWorkspace(const char* name, const double box[6]);
// Whether effects generated on the device's contexts are real effects (hlIsEffect).
void setEffectValid(const char* name, bool valid);

// Presses button 1 or 2; the event is raised now and its callbacks run at the next hlCheckEvents
// of a context on the device. A press of a held button raises nothing.
void pressButton(const char* name, int button);
// Releases button 1 or 2 in the same way; a release of a button not held raises nothing.
void releaseButton(const char* name, int button);

// Seconds on the simulation's clock: a steady clock by default; tests may set their own.
double clockSeconds();
// A replacement clock: returns seconds.
using Clock = double (*)();
// Replaces the clock; nullptr restores the steady clock.
void setClock(Clock clock);

// The device's stylus source from now on (nullptr: none, the stylus stays where it is).
void setStylusSource(const char* name, std::unique_ptr<StylusSource> source);
// Takes the device's stylus source away (nullptr when it has none or there is no such device).
std::unique_ptr<StylusSource> takeStylusSource(const char* name);
// Names of the attached devices, in the order they were attached.
std::vector<std::string> attachedDevices();

// A stylus that moves by itself: called at each hlBeginFrame on the device with the seconds
// (on the simulation's clock) since the script was set; it fills the stylus point, the rotation
// part of the device transform (OpenGL element order, the translation is ignored) and the
// button states. Button changes raise their events.
using StylusScript = void (*)(double seconds, StylusPose& pose);
// Makes `script` the device's stylus source, timed from now.
void setStylusScript(const char* name, StylusScript script);

// The device is pulled out while running: its stylus holds still where it was, held buttons are
// released (their release events are raised) and its source is no longer asked. Plugging it in
// again lets the source carry on.
void unplugDevice(const char* name);
// Plugs the device in again after unplugDevice.
void plugDevice(const char* name);

// What creation on the open device fails from now on: hlCreateContext, hlGenShapes or
// hlGenEffects returns 0.
enum class Creation { Context, Shapes, Effects };
// Makes `what` fail on the device from now on; earlier failures stay.
void failCreation(const char* name, Creation what);

// Call recording: when on, every library call is appended as text, e.g. "hlMakeCurrent(2)",
// "hlEnable(HL_ADAPTIVE_VIEWPORT)", "hlAddEventCallback(HL_EVENT_1BUTTONUP, 1)" (event, user
// data), "hdInitDevice(PHANToM2)". Callbacks run by hlCheckEvents record their own calls.
void recordCalls(bool on);
// The recorded calls, oldest first.
const std::vector<std::string>& recordedCalls();
// Empties the recording; whether it is on stays.
void clearRecordedCalls();

// Depth capture: when on, hlEndShape counts the pixels of the current GL viewport whose depth
// is nearer than the far plane, as the shape's geometry (needs a current GL context).
void captureShapeDepth(bool on);
// Covered pixels of the last capture of `shape`; -1 when it was never captured.
long shapeCoverage(HlId shape);
// The last material values set on `shape`, by face and property; false when never set.
bool shapeMaterial(HlId shape, HlEnum face, HlEnum property, float& value);

// Inspection of the library's state.

// The current context; 0 when none is current.
HlContext currentContext();
// Whether `context` was created and not deleted.
bool contextExists(HlContext context);
// The event registrations of `context` in registration order; empty when there is no such
// context.
std::vector<RegisteredCallback> eventCallbacks(HlContext context);
// The touch-workspace matrix of `context`; false when there is no such context.
bool touchWorkspaceMatrix(HlContext context, double out[16]);
// The last hlMatrixMode on `context`; 0 when none or there is no such context.
HlEnum matrixMode(HlContext context);
// Whether a frame begun on `context` has not been ended.
bool frameOpen(HlContext context);
// Whether a capability was enabled on `context`.
bool capabilityEnabled(HlContext context, HlEnum capability);
// Whether the attached device `name` is open (hdInitDevice succeeded, not disabled since).
bool deviceOpen(const char* name);
// Shapes generated and not deleted, over all contexts.
int liveShapeCount();
// Effects generated and not deleted, over all contexts.
int liveEffectCount();

} // namespace tolvane::devsim
