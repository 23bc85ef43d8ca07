// SPDX-License-Identifier: Apache-2.0
// CSV text and PNG picture of a reachability slice; both saved whole (files/).
#include "tools/reach_output.hpp"

#include <cstdio>

#include "files/beside_file.hpp"
#include "files/png_file.hpp"

namespace tolvane::reach {

// Builds the CSV text or the RGB buffer fully in memory, then hands it to the files helpers, so
// the two write functions do no formatting. Both builders take the grid size from the setup only
// when the slice has cells; an empty slice gives the header line alone, or no pixels.
std::string sliceCsv(const ReachSlice& slice) {
    std::string out = "col,row,x,y,z,reached,passes,error\n";
    const int grid = slice.cellCount() > 0 ? slice.setup().grid : 0;
    char line[160];
    for (int row = 0; row < grid; ++row) {
        for (int col = 0; col < grid; ++col) {
            const SliceCell& c = slice.cell(col, row);
            const Vec3f p = slice.cellCentre(col, row);
            std::snprintf(line, sizeof line, "%d,%d,%.3f,%.3f,%.3f,%d,%d,%.3f\n", col, row, p.x,
                          p.y, p.z, c.reached ? 1 : 0, c.passes, c.error);
            out += line;
        }
    }
    return out;
}

std::vector<unsigned char> slicePixels(const ReachSlice& slice, int scale) {
    const int grid = slice.cellCount() > 0 ? slice.setup().grid : 0;
    // With scale 0 the side is 0 too, so the loops that divide by scale never run.
    const size_t side = size_t(grid) * size_t(scale);
    std::vector<unsigned char> pixels(side * side * 3);
    for (size_t y = 0; y < side; ++y) {
        // Flips the rows: with grid 4 and scale 2, y 0 and 1 read row 3, y 6 and 7 read row 0.
        const int row = grid - 1 - int(y / size_t(scale));
        for (size_t x = 0; x < side; ++x) {
            const SliceColour c = sliceCellColour(slice.cell(int(x / size_t(scale)), row));
            unsigned char* p = &pixels[(y * side + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    }
    return pixels;
}

bool writeSliceCsv(const std::string& path, const ReachSlice& slice, std::string& reason) {
    return files::writeWholeFile(path, sliceCsv(slice), reason);
}

bool writeSlicePng(const std::string& path, const ReachSlice& slice, int scale,
                   std::string& reason) {
    // Must equal the side computed in slicePixels, including 0 for an empty slice.
    const int side = (slice.cellCount() > 0 ? slice.setup().grid : 0) * scale;
    return files::savePng(path, side, side, slicePixels(slice, scale), reason);
}

} // namespace tolvane::reach
