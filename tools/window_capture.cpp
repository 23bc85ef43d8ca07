// SPDX-License-Identifier: Apache-2.0
#include "tools/window_capture.hpp"

#include "files/png_file.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

namespace tolvane::capture {

namespace {

// Runs use(display, attributes) on a connection of its own while `window` exists.
template <class Use> void withWindow(unsigned long window, Use use) {
    // A null name means the display named by DISPLAY. If it cannot be opened, `use` is not run and
    // callers return their zero-initialised result.
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        return;
    }
    XWindowAttributes a;
    if (XGetWindowAttributes(d, window, &a)) {
        use(d, a);
    }
    XCloseDisplay(d);
}

} // namespace

WindowGeometry windowGeometry(unsigned long window) {
    WindowGeometry g;
    withWindow(window, [&](Display* d, const XWindowAttributes& a) {
        Window child;
        // The x and y in the attributes are relative to the parent window, so the window's own
        // origin is translated to the root instead.
        XTranslateCoordinates(d, window, a.root, 0, 0, &g.x, &g.y, &child);
        g.width = a.width;
        g.height = a.height;
    });
    return g;
}

unsigned WindowImage::pixel(int x, int y) const {
    // There is no bounds check: x and y must lie inside the image.
    const unsigned char* p = &rgb[3 * (size_t(y) * width + x)];
    return (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
}

WindowImage captureWindow(unsigned long window) {
    WindowImage img;
    withWindow(window, [&](Display* d, const XWindowAttributes& a) {
        XImage* xi = XGetImage(d, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        // Leaves the image at width 0, which xshot tests as failure.
        if (xi == nullptr) {
            return;
        }
        img.width = a.width;
        img.height = a.height;
        img.rgb.resize(size_t(a.width) * a.height * 3);
        // Scales the bits under a mask to 0..255. Mask 0x07E0 and value 0x0400 give shift 5, mask
        // 63 and 32 * 255 / 63 = 129. A zero mask yields 0, avoiding an endless shift and a
        // division by zero.
        auto channel = [](unsigned long v, unsigned long mask) {
            int shift = 0;
            while (mask && !(mask & 1)) {
                mask >>= 1;
                ++shift;
            }
            return static_cast<unsigned char>(mask ? ((v >> shift) & mask) * 255 / mask : 0);
        };
        for (int y = 0; y < a.height; ++y) {
            for (int x = 0; x < a.width; ++x) {
                unsigned long v = XGetPixel(xi, x, y);
                unsigned char* p = &img.rgb[3 * (size_t(y) * a.width + x)];
                p[0] = channel(v, xi->red_mask);
                p[1] = channel(v, xi->green_mask);
                p[2] = channel(v, xi->blue_mask);
            }
        }
        // Frees the pixel data along with the structure, so the copy has to be finished first.
        XDestroyImage(xi);
    });
    return img;
}

bool writePng(const std::string& path, const WindowImage& image, std::string* reason) {
    // Receives the reason even when the caller passed null; the caller's string is changed only on
    // failure.
    std::string why;
    const bool saved = files::savePng(path, image.width, image.height, image.rgb, why);
    if (!saved && reason != nullptr) {
        *reason = why;
    }
    return saved;
}

} // namespace tolvane::capture
