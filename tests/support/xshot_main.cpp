// xshot WINDOW-ID FILE.png: saves the contents of an X window as a PNG (used by the scripts).
#include <cstdio>
#include <string>

#include "tests/support/viewer_process.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: xshot WINDOW-ID FILE.png\n");
        return 2;
    }
    const auto image = tolvane::test::captureWindow(std::stoul(argv[1], nullptr, 0));
    if (image.width == 0 || !tolvane::test::writePng(argv[2], image)) {
        std::fprintf(stderr, "xshot: could not capture window %s\n", argv[1]);
        return 1;
    }
    return 0;
}
