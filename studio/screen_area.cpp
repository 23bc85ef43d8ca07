// SPDX-License-Identifier: Apache-2.0
// The screen's work area, its DPI resource and a window's frame, from the X server.
#include "studio/screen_area.hpp"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <cstdlib>

namespace tolvane::studio {

namespace {

// The CARDINAL array property `name` of `window`: up to `most` values into `values`; how many.
int cardinals(Display* d, ::Window window, const char* name, long* values, int most) {
    // With True the atom is looked up, not created: none means no client has ever named this
    // property, so no window can have it.
    const Atom atom = XInternAtom(d, name, True);
    if (atom == 0) {
        return 0;
    }
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so for format 32 it equals the number of values
    // wanted.
    if (XGetWindowProperty(d, window, atom, 0, most, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) != Success ||
        data == nullptr) {
        return 0;
    }
    // A property of another type or format yields 0 values, but its data must still be freed
    // below.
    int n = 0;
    if (type == XA_CARDINAL && format == 32) {
        const long* read = reinterpret_cast<const long*>(data); // format 32 is held in longs
        for (; n < int(count) && n < most; ++n) {
            values[n] = read[n];
        }
    }
    XFree(data);
    return n;
}

double xftDpi(Display* d) {
    const char* resources = XResourceManagerString(d);
    if (resources == nullptr) {
        return 0;
    }
    XrmInitialize();
    XrmDatabase db = XrmGetStringDatabase(resources);
    if (db == nullptr) {
        return 0;
    }
    char* type = nullptr;
    XrmValue value{};
    double dpi = 0;
    if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) == True && value.addr != nullptr) {
        // The value's text lies in the database, so it is parsed before that is destroyed; text
        // that is no number gives 0.
        dpi = std::strtod(value.addr, nullptr);
    }
    XrmDestroyDatabase(db);
    return dpi;
}

} // namespace

ScreenFacts readScreenFacts() {
    ScreenFacts facts;
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        return facts;
    }
    const ::Window root = DefaultRootWindow(d);
    const int screen = DefaultScreen(d);
    // The fallback comes first and stands unless a usable work area is found: with a margin of 40,
    // a screen 1920 wide would leave 1840.
    facts.work =
        ScreenBox{kScreenMargin, kScreenMargin, DisplayWidth(d, screen) - 2 * kScreenMargin,
                  DisplayHeight(d, screen) - 2 * kScreenMargin};
    // One x, y, width, height for each desktop: the current one's.
    long desktop = 0;
    // The array below holds 256 values, four a desktop, so 63 is the last index that fits: 63 * 4
    // + 4 = 256.
    if (cardinals(d, root, "_NET_CURRENT_DESKTOP", &desktop, 1) != 1 || desktop < 0 ||
        desktop > 63) {
        desktop = 0;
    }
    long area[256];
    const int n = cardinals(d, root, "_NET_WORKAREA", area, 256);
    const int at = int(desktop) * 4;
    // With 8 values read, desktop 1 starts at 4 and fits; desktop 2 would need 12, so the fallback
    // stays.
    if (at + 4 <= n && area[at + 2] > 0 && area[at + 3] > 0) {
        facts.work =
            ScreenBox{int(area[at]), int(area[at + 1]), int(area[at + 2]), int(area[at + 3])};
    }
    facts.dpi = xftDpi(d);
    facts.ok = true;
    XCloseDisplay(d);
    return facts;
}

bool currentFrameExtents(FrameExtents& frame) {
    // Both come from the GLX context current on this thread, and the display is borrowed, so it is
    // not closed here.
    Display* d = glXGetCurrentDisplay();
    const GLXDrawable window = glXGetCurrentDrawable();
    if (d == nullptr || window == 0) {
        return false;
    }
    long e[4] = {0, 0, 0, 0};
    // Fewer than four values leave the caller's frame untouched.
    if (cardinals(d, ::Window(window), "_NET_FRAME_EXTENTS", e, 4) != 4) {
        return false;
    }
    frame = FrameExtents{int(e[0]), int(e[1]), int(e[2]), int(e[3])};
    return true;
}

} // namespace tolvane::studio
