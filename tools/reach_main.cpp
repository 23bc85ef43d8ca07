// SPDX-License-Identifier: Apache-2.0
// tolvane-reach: computes a reachability slice of an arm, as the studio shows it, and writes it
// as CSV and as a PNG picture for a report. Run with --help for the options.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/file_identity.hpp"
#include "kinematics/arm_geometry.hpp"
#include "kinematics/reach_slice.hpp"
#include "tools/reach_output.hpp"

namespace {

// Bounds grid times scale, and only when a PNG is asked for: 1024 cells at 8 pixels make exactly
// 8192 and pass, at 9 they make 9216 and are refused.
constexpr int kMaxPictureSide = 8192; // pixels

// What a run uses where an option is left out. An empty csv or png means that output is not
// wanted.
struct Settings {
    int arm = 1;
    bool vertical = false;
    tolvane::Vec3f through{42, 0, 50}; // the arms' start-up target
    float size = 200;
    int grid = tolvane::kSliceDefaultGrid;
    int scale = 0; // 0: the default, about 256 pixels a side
    std::string csv, png;
};

// At file scope because the table's lambdas become plain function pointers, which cannot capture
// an object to write into.
Settings settings;

// The whole text must be the number: "12x" stops at the x and "" reads nothing, so both fail.
// errno is cleared first because strtol sets it on overflow but never resets it. The limit of a
// million either way keeps the cast to int exact, and `out` is written only on success.
bool wholeNumber(const char* v, int& out) {
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(v, &end, 10);
    if (end == v || *end != '\0' || errno != 0 || n < -1000000 || n > 1000000) {
        return false;
    }
    out = static_cast<int>(n);
    return true;
}

// Same scheme as wholeNumber. The isfinite test is needed because strtof reads "inf" and "nan" as
// valid numbers without setting errno.
bool finiteNumber(const char* v, float& out) {
    char* end = nullptr;
    errno = 0;
    const float x = std::strtof(v, &end);
    if (end == v || *end != '\0' || errno != 0 || !std::isfinite(x)) {
        return false;
    }
    out = x;
    return true;
}

// Cuts at the first two commas: "42,0,50" has them at 2 and 4, giving "42", "0" and "50". A third
// comma stays in the last piece, where finiteNumber refuses it. On failure the parts before the
// bad one are already stored, so the caller must not go on with `out`.
bool point(const char* v, tolvane::Vec3f& out) {
    const std::string text = v;
    const size_t a = text.find(','), b = a == std::string::npos ? a : text.find(',', a + 1);
    if (b == std::string::npos) {
        return false;
    }
    return finiteNumber(text.substr(0, a).c_str(), out.x) &&
           finiteNumber(text.substr(a + 1, b - a - 1).c_str(), out.y) &&
           finiteNumber(text.substr(b + 1).c_str(), out.z);
}

// One row drives both the parsing and the help text, so a new option needs only a new row.
struct Option {
    const char* name;
    const char* value; // nullptr: takes no value
    const char* help;
    // Stores the value in `settings` and returns false to refuse it; nullptr marks the option that
    // prints the help and ends the run.
    bool (*apply)(const char* value);
};

const Option kOptions[] = {
    {"--arm", "N", "the arm, 1 (default) or 2",
     [](const char* v) { return wholeNumber(v, settings.arm); }},
    {"--plane", "horizontal|vertical",
     "horizontal at the point's height (default), or vertical through the arm's base and the point",
     [](const char* v) {
         // Assigned for either word, so a later "--plane horizontal" undoes an earlier "--plane
         // vertical".
         settings.vertical = std::strcmp(v, "vertical") == 0;
         return settings.vertical || std::strcmp(v, "horizontal") == 0;
     }},
    {"--through", "X,Y,Z", "the point the plane goes through, cm, arm base frame (default 42,0,50)",
     [](const char* v) { return point(v, settings.through); }},
    {"--size", "CM", "side of the square, cm (default 200)",
     [](const char* v) { return finiteNumber(v, settings.size); }},
    {"--grid", "N", "cells along each side, 1 to 1024 (default 64)",
     [](const char* v) { return wholeNumber(v, settings.grid); }},
    {"--scale", "N", "pixels a cell takes in the PNG, a side (default: 256 / grid, at least 1)",
     [](const char* v) { return wholeNumber(v, settings.scale) && settings.scale >= 1; }},
    {"--csv", "FILE", "write the cells as CSV to FILE",
     [](const char* v) {
         settings.csv = v;
         return true;
     }},
    {"--png", "FILE", "write the slice as a PNG picture to FILE",
     [](const char* v) {
         settings.png = v;
         return true;
     }},
    {"--help", nullptr, "print these options and exit", nullptr},
};

void printHelp(std::FILE* to) {
    std::fprintf(to, "usage: tolvane-reach [option...] --csv FILE and/or --png FILE\n");
    for (const Option& o : kOptions) {
        // Joined first so that the padding covers name and value as one column; the longest,
        // "--plane horizontal|vertical", takes 27 of the 28 places.
        const std::string left = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
        std::fprintf(to, "  %-28s %s\n", left.c_str(), o.help);
    }
}

// Reads the options. Returns -1 to go on, or the exit code.
int takeOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const Option* found = nullptr;
        for (const Option& o : kOptions) {
            found = std::strcmp(argv[i], o.name) == 0 ? &o : found;
        }
        if (found == nullptr) {
            std::fprintf(stderr, "tolvane-reach: unknown option %s\n", argv[i]);
            printHelp(stderr);
            return 2;
        }
        // Must come before the value is looked for, since this option has none to take or to name
        // in a message.
        if (found->apply == nullptr) {
            printHelp(stdout);
            return 0;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "tolvane-reach: %s needs a value (%s); see --help\n", found->name,
                         found->value);
            return 2;
        }
        // Taken whatever it looks like, so a negative number works, and "--csv --png" names a file
        // "--png".
        const char* value = argv[++i];
        if (!found->apply(value)) {
            std::fprintf(stderr, "tolvane-reach: %s %s: not a valid %s; see --help\n", found->name,
                         value, found->value);
            return 2;
        }
    }
    // The CSV and the PNG are written one after the other, so a single file could not hold both.
    if (!settings.csv.empty() && !settings.png.empty() &&
        tolvane::files::sameFile(settings.csv, settings.png)) {
        std::fprintf(stderr, "tolvane-reach: --csv and --png name one file (%s, %s)\n",
                     settings.csv.c_str(), settings.png.c_str());
        return 2;
    }
    if (settings.csv.empty() && settings.png.empty()) {
        std::fprintf(stderr, "tolvane-reach: nothing to write: give --csv FILE or --png FILE\n");
        return 2;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGXFSZ, SIG_IGN); // a file-size limit makes a write fail, with its reason
    const int code = takeOptions(argc, argv);
    if (code >= 0) {
        return code;
    }
    using namespace tolvane;
    const ArmModel& model = armModel(settings.arm);
    const SliceSetup setup =
        settings.vertical
            ? verticalSlice(model, settings.arm, settings.through, settings.size, settings.grid)
            : horizontalSlice(model, settings.arm, settings.through, settings.size, settings.grid);
    // The option parser lets any whole number through as the grid, so the setup is judged here,
    // before the grid serves as a divisor below.
    if (const char* why = sliceSetupError(setup)) {
        std::fprintf(stderr, "tolvane-reach: %s\n", why);
        return 2;
    }
    // A grid of 64 gives 4 pixels a cell and 100 gives 2; above 256 the division yields 0, which
    // the max lifts to 1.
    const int scale = settings.scale > 0 ? settings.scale : std::max(1, 256 / setup.grid);
    // Tested before the slice is computed, so a refused picture costs no work and leaves no CSV
    // behind.
    if (!settings.png.empty() && long(setup.grid) * scale > kMaxPictureSide) {
        std::fprintf(stderr, "tolvane-reach: the picture would be more than %d pixels a side\n",
                     kMaxPictureSide);
        return 2;
    }

    ReachSlice slice;
    slice.configure(setup);
    slice.compute(slice.cellCount());
    int reached = 0;
    for (int row = 0; row < setup.grid; ++row) {
        for (int col = 0; col < setup.grid; ++col) {
            reached += slice.cell(col, row).reached ? 1 : 0;
        }
    }
    std::string reason;
    if (!settings.csv.empty() && !reach::writeSliceCsv(settings.csv, slice, reason)) {
        std::fprintf(stderr, "tolvane-reach: cannot write %s: %s\n", settings.csv.c_str(),
                     reason.c_str());
        return 1;
    }
    // A failure here still leaves the finished CSV in place. Exit code 1 means a failed write, 2 a
    // bad request.
    if (!settings.png.empty() && !reach::writeSlicePng(settings.png, slice, scale, reason)) {
        std::fprintf(stderr, "tolvane-reach: cannot write %s: %s\n", settings.png.c_str(),
                     reason.c_str());
        return 1;
    }
    std::printf("tolvane-reach: %d x %d cells, %d reached\n", setup.grid, setup.grid, reached);
    return 0;
}
