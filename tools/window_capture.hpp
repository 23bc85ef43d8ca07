// SPDX-License-Identifier: Apache-2.0
// Reading an X window back from the server: its place on the screen and its pixels, and writing
// those pixels as a PNG. Used by the capture tool and the end-to-end tests.
#pragma once

#include <string>
#include <vector>

namespace tolvane::capture {

// Position of a window's top-left corner on the root window and its size, in pixels.
struct WindowGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};
// Geometry of `window` as the X server reports it (all zero when it cannot be read).
WindowGeometry windowGeometry(unsigned long window);

// RGB pixels of a window's visible contents, row by row from the top (3 bytes a pixel).
struct WindowImage {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // Pixel (x, y) from the top-left as 0xRRGGBB.
    unsigned pixel(int x, int y) const;
};
// The pixels `window` shows now; width 0 when the window cannot be read.
WindowImage captureWindow(unsigned long window);

// Saves an image as an 8-bit RGB PNG through the one writer of files (whole or not at all);
// false when it cannot be written, with the reason in `reason` when one is given.
bool writePng(const std::string& path, const WindowImage& image, std::string* reason = nullptr);

} // namespace tolvane::capture
