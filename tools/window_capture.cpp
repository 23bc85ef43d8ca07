// SPDX-License-Identifier: Apache-2.0
#include "tools/window_capture.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <zlib.h>

#include <fstream>
#include <string>

namespace tolvane::capture {

namespace {

// Runs use(display, attributes) on a connection of its own while `window` exists.
template <class Use> void withWindow(unsigned long window, Use use) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        return;
    }
    XWindowAttributes a;
    // When the attributes cannot be had, `use` is not called, so callers keep the empty result
    // they started with.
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
        // Maps the window's own corner (0, 0) to the root window. The x and y in the attributes
        // are relative to the parent, which may be a window manager's frame. `child` is only there
        // because the call needs somewhere to put it.
        XTranslateCoordinates(d, window, a.root, 0, 0, &g.x, &g.y, &child);
        g.width = a.width;
        g.height = a.height;
    });
    return g;
}

unsigned WindowImage::pixel(int x, int y) const {
    // Widened to size_t before multiplying so that large images do not overflow int. The caller
    // keeps x and y inside the image; nothing is checked here.
    const unsigned char* p = &rgb[3 * (size_t(y) * width + x)];
    return (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
}

WindowImage captureWindow(unsigned long window) {
    WindowImage img;
    withWindow(window, [&](Display* d, const XWindowAttributes& a) {
        XImage* xi = XGetImage(d, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        if (xi == nullptr) {
            return;
        }
        // The size is set only once the image has been fetched, so a width of 0 tells callers that
        // nothing was read.
        img.width = a.width;
        img.height = a.height;
        img.rgb.resize(size_t(a.width) * a.height * 3);
        // Cuts one colour out of a pixel value and stretches it to 0 to 255. For a green mask of
        // 0x07E0 the shift is 5 and the mask becomes 0x3F, so 63 gives 255 and 32 gives 32 * 255 /
        // 63 = 129. An empty mask gives 0, which also avoids dividing by zero.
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
                // XGetPixel hides the image's byte order and bits per pixel, so only the masks
                // matter below.
                unsigned long v = XGetPixel(xi, x, y);
                unsigned char* p = &img.rgb[3 * (size_t(y) * a.width + x)];
                p[0] = channel(v, xi->red_mask);
                p[1] = channel(v, xi->green_mask);
                p[2] = channel(v, xi->blue_mask);
            }
        }
        // Frees the pixel data along with the XImage, so this has to follow the last XGetPixel.
        XDestroyImage(xi);
    });
    return img;
}

namespace {

// Bitwise CRC-32 as PNG uses it. The inversions at both ends cancel between calls, so passing an
// earlier result as `crc` continues over further data.
unsigned crc32(const unsigned char* data, size_t n, unsigned crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            // 0 minus the low bit is all ones when that bit is set and 0 otherwise, so the
            // polynomial is applied without a branch.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Most significant byte first, as PNG requires: 256 becomes 00 00 01 00.
void put32(std::string& s, unsigned v) {
    s += char(v >> 24);
    s += char(v >> 16);
    s += char(v >> 8);
    s += char(v);
}

// The length counts the data alone, while the CRC covers type and data. An empty IEND therefore
// has length 0 and a CRC over its four type letters.
void chunk(std::string& out, const char* type, const std::string& data) {
    put32(out, unsigned(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put32(out, crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}

} // namespace

bool writePng(const std::string& path, const WindowImage& image) {
    // Scanlines with filter byte 0, deflated by zlib.
    std::string raw;
    for (int y = 0; y < image.height; ++y) {
        raw += char(0);
        // Each row adds 1 + 3 * width bytes, so a width of 2 gives 7.
        raw.append(reinterpret_cast<const char*>(&image.rgb[3 * size_t(y) * image.width]),
                   3 * size_t(image.width));
    }
    // compressBound gives the worst-case size, so the buffer is large enough for whatever
    // compress2 produces.
    uLongf size = compressBound(uLong(raw.size()));
    std::string z(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&z[0]), &size,
                  reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9) != Z_OK) {
        return false;
    }
    // compress2 has replaced `size` with the length really used; the unused tail must not get into
    // IDAT.
    z.resize(size);
    std::string ihdr;
    put32(ihdr, unsigned(image.width));
    put32(ihdr, unsigned(image.height));
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");
    std::ofstream out(path, std::ios::binary);
    out << png;
    return bool(out);
}

} // namespace tolvane::capture
