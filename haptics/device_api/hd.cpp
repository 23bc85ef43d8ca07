// SPDX-License-Identifier: Apache-2.0
// Device library over the attached devices, and the state it shares with the rendering library
// and the stylus simulation: lookups, call recording, button events, the position answers and
// the matrix inverse they need.
#include "haptics/device_api/hd.hpp"

#include <cmath>

#include "haptics/device_api/device_state.hpp"

namespace tolvane {

namespace devlib {

Library& library() {
    // Made at the first call and never destroyed. The exit handlers (the device shutdown, the
    // call log) run while the process ends, and a static object made after one of them was
    // registered (as this one is when no stylus was attached at start-up) would be destroyed
    // before it ran; this one lasts until the process has ended, whichever way it ends.
    static Library* const lib = new Library;
    return *lib;
}

// The pointer refers to the element inside library().devices. Whether the device is open or
// plugged is not considered, so callers test that themselves.
Device* findDevice(const std::string& name) {
    for (Device& d : library().devices) {
        if (d.name == name) {
            return &d;
        }
    }
    return nullptr;
}

Device* deviceByHandle(HdHandle handle) {
    // hdDisableDevice gives a closed device this same value, so without the test a search for it
    // would match a closed device.
    if (handle == HD_INVALID_HANDLE) {
        return nullptr;
    }
    for (Device& d : library().devices) {
        if (d.handle == handle) {
            return &d;
        }
    }
    return nullptr;
}

Context* findContext(HlContext id) {
    if (id == 0) {
        return nullptr;
    }
    for (Context& c : library().contexts) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

Context* currentContext() {
    return findContext(library().current);
}

// The lookup is repeated on each call because the context keeps a name, not a pointer; the result
// is null when no device has that name.
Device* deviceOf(const Context& context) {
    return findDevice(context.device);
}

// Callers test recording() before they build the text, so that the string work is skipped when it
// is not wanted.
void record(const std::string& call) {
    Library& lib = library();
    if (lib.recording) {
        lib.calls.push_back(call);
    }
}

// Gauss-Jordan elimination with row pivoting. All of m is copied before out is written, so both
// may be the same array, and out is untouched when the result is false.
bool invert4(const double m[16], double out[16]) {
    // Work on [M | I] in row-major rows: row r holds M(r, 0..3) = m[4c + r].
    double a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[4 * c + r];
            a[r][4 + c] = (r == c) ? 1.0 : 0.0;
        }
    }
    for (int col = 0; col < 4; ++col) {
        int pivotRow = col;
        for (int r = col + 1; r < 4; ++r) {
            // Taking the largest remaining entry keeps the divisions accurate and gets past a zero
            // on the diagonal of an invertible matrix.
            if (std::fabs(a[r][col]) > std::fabs(a[pivotRow][col])) {
                pivotRow = r;
            }
        }
        const double pivot = a[pivotRow][col];
        // Only an exact zero, an infinity or a NaN is refused; a nearly singular matrix still gets
        // an inverse, with large entries.
        if (pivot == 0.0 || !std::isfinite(pivot)) {
            return false;
        }
        for (int c = 0; c < 8; ++c) {
            const double t = a[col][c];
            a[col][c] = a[pivotRow][c];
            a[pivotRow][c] = t;
        }
        for (int c = 0; c < 8; ++c) {
            a[col][c] /= pivot;
        }
        for (int r = 0; r < 4; ++r) {
            if (r != col && a[r][col] != 0.0) {
                // The factor is copied first because the inner loop turns a[r][col] itself into
                // zero on the way.
                const double f = a[r][col];
                for (int c = 0; c < 8; ++c) {
                    a[r][c] -= f * a[col][c];
                }
            }
        }
    }
    // The left half is now the identity and the right half the inverse, which goes back to column
    // order: row 1, column 3 lands at index 13.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out[4 * c + r] = a[r][4 + c];
        }
    }
    return true;
}

namespace {

// p = m (p, 1), divided by w.
void mapPoint(const double m[16], double p[3]) {
    // All four sums are finished before p changes, since each of them reads the whole point.
    double h[4];
    for (int r = 0; r < 4; ++r) {
        h[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    }
    for (int i = 0; i < 3; ++i) {
        p[i] = h[i] / h[3];
    }
}

} // namespace

void setButton(Device& d, int button, bool down) {
    // The range test comes first because button - 1 is used as an index. A repeated state returns
    // here too, so two presses in a row queue one event.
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

void reportedPosition(const Device& device, const Context& context, double out[3]) {
    if (device.reportedScripted) {
        for (int i = 0; i < 3; ++i) {
            out[i] = device.reported[i];
        }
        return;
    }
    // Physical workspace -> touch coordinates -> view coordinates. A singular matrix (which a
    // fitted context never holds) leaves that step out.
    double p[3] = {device.stylus.position[0], device.stylus.position[1], device.stylus.position[2]};
    double inv[16];
    // The inverses are applied in this order because it undoes workspace first, then touch. With
    // touchWorkspace scaling by 2 and viewTouch shifting x by 10, a stylus x of 40 becomes 20 and
    // then 10; the other order would give 15.
    if (invert4(context.touchWorkspace, inv)) {
        mapPoint(inv, p);
    }
    if (invert4(device.viewTouch, inv)) {
        mapPoint(inv, p);
    }
    for (int i = 0; i < 3; ++i) {
        out[i] = p[i];
    }
}

const char* constantName(HlEnum value) {
    struct Named {
        const HlEnum* value;
        const char* name;
    };
    // A constant needs a row here to be named in recorded calls; any other value comes out as "?".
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

} // namespace devlib

using namespace devlib;

HdHandle hdInitDevice(const char* name) {
    Library& lib = library();
    if (recording()) {
        record(std::string("hdInitDevice(") + name + ")");
    }
    Device* d = findDevice(name);
    if (d == nullptr || !d->plugged) {
        lib.lastError = {HD_DEVICE_NOT_FOUND, HD_INVALID_HANDLE, "no such device"};
        return HD_INVALID_HANDLE;
    }
    if (d->open) {
        lib.lastError = {HD_DEVICE_IN_USE, d->handle, "device already open"};
        return HD_INVALID_HANDLE;
    }
    // The handle is assigned before the start check, so a device that fails to start still returns
    // a usable-looking handle. Callers must ask hdGetError as well as compare with
    // HD_INVALID_HANDLE.
    d->handle = ++lib.nextHandle;
    if (d->failCode != 0) {
        lib.lastError = {d->failCode, d->handle, "device failed to start"};
        return d->handle;
    }
    d->open = true;
    return d->handle;
}

HdError hdGetError() {
    Library& lib = library();
    if (recording()) {
        record("hdGetError");
    }
    // The error is copied out before the reset, so a second call in a row reports HD_SUCCESS.
    const HdError e = lib.lastError;
    lib.lastError = HdError{};
    return e;
}

void hdDisableDevice(HdHandle handle) {
    if (recording()) {
        record("hdDisableDevice(" + std::to_string(handle) + ")");
    }
    Device* d = deviceByHandle(handle);
    if (d == nullptr) {
        library().lastError = {HD_BAD_HANDLE, handle, "no open device with that handle"};
        return;
    }
    d->open = false;
    // Dropping the handle makes a second release of it end in HD_BAD_HANDLE.
    d->handle = HD_INVALID_HANDLE;
}

} // namespace tolvane
