// SPDX-License-Identifier: Apache-2.0
// Rendering library over the attached devices: contexts, identifiers, frames, shapes, events,
// queries and the touch-workspace matrix.
#include "haptics/device_api/hl.hpp"

#include <GL/gl.h>
#include <GL/glx.h>

#include <cstdio>
#include <string>
#include <vector>

#include "haptics/device_api/device_state.hpp"

namespace tolvane {

// Every constant has a value of its own, so a recorded call can name it.
const HlEnum HL_HAPTIC_CAMERA_VIEW = 0x7101;
const HlEnum HL_ADAPTIVE_VIEWPORT = 0x7102;
const HlEnum HL_FRONT = 0x7201;
const HlEnum HL_BACK = 0x7202;
const HlEnum HL_FRONT_AND_BACK = 0x7203;
const HlEnum HL_STIFFNESS = 0x7301;
const HlEnum HL_STATIC_FRICTION = 0x7302;
const HlEnum HL_DYNAMIC_FRICTION = 0x7303;
const HlEnum HL_SHAPE_DEPTH_BUFFER = 0x7401;
const HlEnum HL_EVENT_1BUTTONDOWN = 0x7501;
const HlEnum HL_EVENT_1BUTTONUP = 0x7502;
const HlEnum HL_EVENT_2BUTTONDOWN = 0x7503;
const HlEnum HL_EVENT_2BUTTONUP = 0x7504;
const HlEnum HL_EVENT_MOTION = 0x7505;
// Typed as an identifier, yet numbered among the enums, because hlAddEventCallback passes it to
// name(), which matches by value alone.
const HlId HL_OBJECT_ANY = 0x7601;
const HlEnum HL_CLIENT_THREAD = 0x7701;
const HlEnum HL_COLLISION_THREAD = 0x7702;
const HlEnum HL_DEVICE_POSITION = 0x7801;
const HlEnum HL_PROXY_POSITION = 0x7802;
const HlEnum HL_DEVICE_TRANSFORM = 0x7803;
const HlEnum HL_VIEWTOUCH_MATRIX = 0x7804;
const HlEnum HL_TOUCHWORKSPACE_MATRIX = 0x7805;
const HlEnum HL_WORKSPACE = 0x7806;
const HlEnum HL_TOUCHWORKSPACE = 0x7901;

using namespace devlib;

namespace {

std::string num(unsigned long v) {
    return std::to_string(v);
}

std::string name(HlEnum v) {
    return constantName(v);
}

void setIdentity(double m[16]) {
    for (int i = 0; i < 16; ++i) {
        // Indices 0, 5, 10 and 15 are the diagonal, in row order and column order alike.
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
    }
}

// Lets the device's stylus source, if any, fill the stylus; changed buttons raise their events.
// An unplugged device holds still.
void advanceStylus(Device& d) {
    if (d.source == nullptr || !d.plugged) {
        return;
    }
    // The pose starts from the present button states, so a source that leaves the buttons alone
    // raises no event. If button 1 was up and the source sets it, setButton queues one down event;
    // the same answer in the next frame queues nothing.
    StylusPose pose = d.stylus;
    pose.button1 = d.buttonDown[0];
    pose.button2 = d.buttonDown[1];
    d.source->fill(d.workspace, pose);
    d.stylus = pose;
    setButton(d, 1, pose.button1);
    setButton(d, 2, pose.button2);
}

// Counts the pixels of the current viewport nearer than the far plane.
long depthCoverage() {
    if (glXGetCurrentContext() == nullptr) {
        // Minus one says that no GL context was there to read from, as opposed to 0 for an image
        // with nothing in it.
        return -1;
    }
    GLint vp[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, vp);
    if (vp[2] <= 0 || vp[3] <= 0) {
        return 0;
    }
    // Each side is widened before the multiplication, so a large viewport does not overflow int.
    std::vector<GLfloat> depth(size_t(vp[2]) * size_t(vp[3]));
    // Rows must be packed without gaps to fit the vector. At an alignment of 8, a row of three
    // floats would take 16 bytes instead of 12 and the read would run past the end. The setting
    // stays in force afterwards.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(vp[0], vp[1], vp[2], vp[3], GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    long covered = 0;
    for (GLfloat z : depth) {
        if (z < 1.0f) {
            ++covered;
        }
    }
    return covered;
}

} // namespace

HlContext hlCreateContext(HdHandle device) {
    Library& lib = library();
    if (recording()) {
        record("hlCreateContext(" + num(device) + ")");
    }
    Device* d = deviceByHandle(device);
    // The open test matters because hdInitDevice also gives a handle to a device that failed to
    // start; such a handle gets no context.
    if (d == nullptr || !d->open || d->failContext) {
        return 0;
    }
    Context c;
    c.id = lib.nextContext++;
    // The device is remembered by name, which deviceOf looks up later. The new context is not made
    // current; that takes a call to hlMakeCurrent.
    c.device = d->name;
    lib.contexts.push_back(c);
    return c.id;
}

void hlMakeCurrent(HlContext context) {
    if (recording()) {
        record("hlMakeCurrent(" + num(context) + ")");
    }
    // An unknown id selects no context at all; it does not leave the previous one current.
    library().current = findContext(context) != nullptr ? context : 0;
}

// Shapes of the context stay in lib.shapes, and hlDeleteShapes releases them only while their
// context is current, so delete the shapes before the context.
void hlDeleteContext(HlContext context) {
    Library& lib = library();
    if (recording()) {
        record("hlDeleteContext(" + num(context) + ")");
    }
    for (auto it = lib.contexts.begin(); it != lib.contexts.end(); ++it) {
        if (it->id == context) {
            lib.contexts.erase(it);
            // The erase invalidates the iterator, so the loop must not advance it.
            break;
        }
    }
    // hlDeleteShapes compares with lib.current directly, so a stale id must not stay there.
    if (lib.current == context) {
        lib.current = 0;
    }
}

void hlEnable(HlEnum capability) {
    if (recording()) {
        record("hlEnable(" + name(capability) + ")");
    }
    if (Context* c = currentContext()) {
        c->enabled.push_back(capability);
    }
}

void hlTouchableFace(HlEnum face) {
    if (recording()) {
        record("hlTouchableFace(" + name(face) + ")");
    }
    if (Context* c = currentContext()) {
        c->touchableFace = face;
    }
}

HlId hlGenShapes(int count) {
    Library& lib = library();
    if (recording()) {
        record("hlGenShapes(" + std::to_string(count) + ")");
    }
    Context* c = currentContext();
    const Device* d = c != nullptr ? deviceOf(*c) : nullptr;
    if (c == nullptr || count <= 0 || (d != nullptr && d->failShapes)) {
        return 0;
    }
    // Shapes and effects draw on the same counter, so their identifiers do not collide. With
    // nextId at 5 and a count of 3, the shapes are 5, 6 and 7, the result is 5 and nextId ends at
    // 8.
    const HlId first = lib.nextId;
    for (int i = 0; i < count; ++i) {
        Shape shape;
        // The owner is stored because hlDeleteShapes refuses a shape of another context.
        shape.context = c->id;
        lib.shapes[lib.nextId++] = shape;
    }
    return first;
}

HlId hlGenEffects(int count) {
    Library& lib = library();
    if (recording()) {
        record("hlGenEffects(" + std::to_string(count) + ")");
    }
    Context* c = currentContext();
    if (c == nullptr || count <= 0) {
        return 0;
    }
    const Device* d = deviceOf(*c);
    if (d != nullptr && d->failEffects) {
        return 0;
    }
    const HlId first = lib.nextId;
    for (int i = 0; i < count; ++i) {
        Effect e;
        // Validity is fixed at creation from the device's setting. An invalid effect still takes
        // an identifier and an entry, but hlIsEffect denies it.
        e.valid = d == nullptr || d->effectValid;
        lib.effects[lib.nextId++] = e;
    }
    return first;
}

bool hlIsEffect(HlId effect) {
    Library& lib = library();
    if (recording()) {
        record("hlIsEffect(" + num(effect) + ")");
    }
    auto it = lib.effects.find(effect);
    return it != lib.effects.end() && it->second.valid;
}

void hlDeleteShapes(HlId shape, int count) {
    if (recording()) {
        record("hlDeleteShapes(" + num(shape) + ", " + std::to_string(count) + ")");
    }
    // Shapes belong to the context they were generated on, which must be current.
    Library& lib = library();
    for (int i = 0; i < count; ++i) {
        auto it = lib.shapes.find(shape + HlId(i));
        // Identifiers in the range that are unknown or belong elsewhere are skipped, and the rest
        // are still released.
        if (it != lib.shapes.end() && lib.current != 0 && it->second.context == lib.current) {
            lib.shapes.erase(it);
        }
    }
}

void hlDeleteEffects(HlId effect, int count) {
    if (recording()) {
        record("hlDeleteEffects(" + num(effect) + ", " + std::to_string(count) + ")");
    }
    for (int i = 0; i < count; ++i) {
        // Erasing a missing key does nothing, so gaps in the range and repeated deletes have no
        // effect.
        library().effects.erase(effect + HlId(i));
    }
}

void hlBeginFrame() {
    if (recording()) {
        record("hlBeginFrame");
    }
    if (Context* c = currentContext()) {
        ++c->frameDepth;
        // The stylus source is polled here, once per begin, so its button changes are queued
        // before a later hlCheckEvents hands them out. Nested frames poll it again.
        if (Device* d = deviceOf(*c)) {
            advanceStylus(*d);
        }
    }
}

void hlEndFrame() {
    if (recording()) {
        record("hlEndFrame");
    }
    Context* c = currentContext();
    // An end without a matching begin is ignored, which keeps the depth from going below zero.
    if (c != nullptr && c->frameDepth > 0) {
        --c->frameDepth;
    }
}

void hlStopEffect(HlId effect) {
    Library& lib = library();
    if (recording()) {
        record("hlStopEffect(" + num(effect) + ")");
    }
    auto it = lib.effects.find(effect);
    if (it != lib.effects.end()) {
        // The entry remains in the map, so hlIsEffect gives the same answer after a stop.
        it->second.running = false;
    }
}

void hlBeginShape(HlEnum kind, HlId shape) {
    if (recording()) {
        record("hlBeginShape(" + name(kind) + ", " + num(shape) + ")");
    }
    if (Context* c = currentContext()) {
        // An unknown shape leaves none open, and hlMaterialf and hlEndShape then do nothing. A
        // begin without an end in between replaces the shape that was open.
        c->openShape = library().shapes.count(shape) != 0 ? shape : 0;
    }
}

void hlEndShape() {
    Library& lib = library();
    if (recording()) {
        record("hlEndShape");
    }
    Context* c = currentContext();
    if (c == nullptr || c->openShape == 0) {
        return;
    }
    // The depth buffer is read only on request, since it means fetching the whole viewport; it has
    // to happen here, after the drawing and before the shape closes.
    if (lib.captureDepth) {
        lib.shapes[c->openShape].coverage = depthCoverage();
    }
    c->openShape = 0;
}

void hlMaterialf(HlEnum face, HlEnum property, float value) {
    Library& lib = library();
    if (recording()) {
        char text[32];
        // The six significant digits of %g affect the recorded text only; the value itself is
        // stored in full.
        std::snprintf(text, sizeof text, "%g", double(value));
        record("hlMaterialf(" + name(face) + ", " + name(property) + ", " + text + ")");
    }
    Context* c = currentContext();
    if (c == nullptr || c->openShape == 0) {
        return;
    }
    // Face and property together form the key, so a value set for HL_FRONT_AND_BACK is a separate
    // entry from one for HL_FRONT. Setting the same pair again overwrites it.
    lib.shapes[c->openShape].materials[{face, property}] = value;
}

void hlCheckEvents() {
    if (recording()) {
        record("hlCheckEvents");
    }
    Context* c = currentContext();
    if (c == nullptr) {
        return;
    }
    Device* d = deviceOf(*c);
    if (d == nullptr || d->pendingEvents.empty()) {
        return;
    }
    // The id outlasts the pointer: a callback may delete this context or make another one current.
    const HlContext caller = c->id;
    std::deque<HlEnum> events;
    // Taking the whole queue first means that an event raised inside a callback waits for the next
    // check instead of lengthening this loop. Events without a matching registration are used up
    // as well.
    events.swap(d->pendingEvents);
    // Copy the registrations: a callback may register or delete while it runs.
    const std::vector<RegisteredCallback> callbacks = c->callbacks;
    for (HlEnum event : events) {
        HlEventCache cache;
        reportedPosition(*d, *c, cache.devicePosition);
        cache.button1Down = d->buttonDown[0] ? 1 : 0;
        cache.button2Down = d->buttonDown[1] ? 1 : 0;
        // This loop touches only the cache and the copied registrations, not c or d, because an
        // earlier callback may already have made those pointers stale.
        for (const RegisteredCallback& cb : callbacks) {
            if (cb.event == event && cb.thread == HL_CLIENT_THREAD && cb.callback != nullptr) {
                cb.callback(event, HL_OBJECT_ANY, HL_CLIENT_THREAD, &cache, cb.userData);
            }
        }
        // Both pointers are looked up again before the next event. The search goes by the saved
        // id, not by currentContext(), so a switch made in a callback does not divert the
        // remaining events.
        c = findContext(caller);
        d = c != nullptr ? deviceOf(*c) : nullptr;
        if (d == nullptr) {
            // The remaining events are dropped, as they have already left the device's queue.
            return;
        }
    }
}

void hlAddEventCallback(HlEnum event, HlId object, HlEnum thread, HlEventCallback callback,
                        std::intptr_t userData) {
    if (recording()) {
        record("hlAddEventCallback(" + name(event) + ", " + name(object) + ", " + name(thread) +
               ", " + std::to_string(userData) + ")");
    }
    if (Context* c = currentContext()) {
        // Registrations are appended without a check for duplicates and run in this order, so a
        // callback added twice runs twice per event.
        c->callbacks.push_back({event, object, thread, callback, userData});
    }
}

void hlGetDoublev(HlEnum query, double* values) {
    if (recording()) {
        record("hlGetDoublev(" + name(query) + ")");
    }
    Context* c = currentContext();
    if (c == nullptr) {
        return;
    }
    Device* d = deviceOf(*c);
    if (d == nullptr) {
        return;
    }
    // A query that matches no branch leaves the buffer as it was, just like a missing context or
    // device.
    if (query == HL_DEVICE_POSITION) {
        reportedPosition(*d, *c, values);
    } else if (query == HL_PROXY_POSITION) {
        if (d->proxyScripted) {
            copy(d->proxy, values, 3);
        } else {
            // Without a scripted proxy, the proxy coincides with the reported device position.
            reportedPosition(*d, *c, values);
        }
    } else if (query == HL_DEVICE_TRANSFORM) {
        if (d->transformScripted) {
            copy(d->transform, values, 16);
        } else {
            // The rotation is copied first and then partly overwritten. Indices 3, 7 and 11 are
            // the bottom row and 12 to 14 the translation column, so the result is affine whatever
            // the source held there.
            copy(d->stylus.rotation, values, 16);
            double p[3];
            reportedPosition(*d, *c, p);
            values[3] = values[7] = values[11] = 0.0;
            values[12] = p[0];
            values[13] = p[1];
            values[14] = p[2];
            values[15] = 1.0;
        }
    } else if (query == HL_VIEWTOUCH_MATRIX) {
        copy(d->viewTouch, values, 16);
    } else if (query == HL_TOUCHWORKSPACE_MATRIX) {
        copy(c->touchWorkspace, values, 16);
    } else if (query == HL_WORKSPACE) {
        copy(d->workspace, values, 6);
    }
}

void hlMatrixMode(HlEnum mode) {
    if (recording()) {
        record("hlMatrixMode(" + name(mode) + ")");
    }
    if (Context* c = currentContext()) {
        c->matrixMode = mode;
    }
}

void hlLoadIdentity() {
    if (recording()) {
        record("hlLoadIdentity");
    }
    Context* c = currentContext();
    // Another matrix mode makes this call, and hlMultMatrixd, leave the matrix alone.
    if (c != nullptr && c->matrixMode == HL_TOUCHWORKSPACE) {
        setIdentity(c->touchWorkspace);
    }
}

void hlMultMatrixd(const double* m) {
    if (recording()) {
        std::string text = "hlMultMatrixd(";
        for (int i = 0; i < 16; ++i) {
            char value[32];
            // Seventeen significant digits let the recorded text be read back as exactly the same
            // double.
            std::snprintf(value, sizeof value, "%.17g", m[i]);
            text += (i > 0 ? ", " : "") + std::string(value);
        }
        record(text + ")");
    }
    Context* c = currentContext();
    if (c == nullptr || c->matrixMode != HL_TOUCHWORKSPACE) {
        return;
    }
    const double* a = c->touchWorkspace;
    // Each entry reads a full row of the old matrix, so the result is collected apart and copied
    // at the end.
    double product[16];
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                // The new matrix stands on the right and so acts on a point first. If the old
                // matrix scales by 2 and m shifts x by 5, product[12] is 2 * 5 = 10.
                sum += a[4 * k + row] * m[4 * col + k];
            }
            product[4 * col + row] = sum;
        }
    }
    copy(product, c->touchWorkspace, 16);
}

} // namespace tolvane
