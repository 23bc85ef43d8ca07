// SPDX-License-Identifier: Apache-2.0
// xshot WINDOW-ID FILE.png: saves the contents of an X window as a PNG (used by the scripts).
#include <cstdio>
#include <string>

#include "tools/window_capture.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xshot WINDOW-ID FILE.png\n");
        return 2;
    }
    const auto image = tolvane::capture::captureWindow(std::stoul(argv[1], nullptr, 0));
    if (image.width == 0) {
        std::fprintf(stderr, "xshot: could not capture window %s\n", argv[1]);
        return 1;
    }
    std::string reason;
    if (!tolvane::capture::writePng(argv[2], image, &reason)) {
        std::fprintf(stderr, "xshot: cannot write %s: %s\n", argv[2], reason.c_str());
        return 1;
    }
    return 0;
}
