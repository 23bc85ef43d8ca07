// SPDX-License-Identifier: Apache-2.0
// A reachability slice written out for a report: its cells as CSV text and as a PNG picture in
// the slice legend (sliceCellColour).
#pragma once

#include <string>
#include <vector>

#include "kinematics/reach_slice.hpp"

namespace tolvane::reach {

// The CSV: a header line "col,row,x,y,z,reached,passes,error", then one line per cell, row by
// row from row 0 (x, y, z: the cell's centre, arm base frame, cm; reached 1 or 0; the error in
// cm), numbers with three decimals.
std::string sliceCsv(const ReachSlice& slice);

// The picture's pixels, RGB 8 bits, row by row from the top: each cell a square of scale x scale
// pixels, the slice's last row at the top (up is +y for a horizontal slice, +z for a vertical
// one) and its column 0 on the left.
std::vector<unsigned char> slicePixels(const ReachSlice& slice, int scale);

// Saves the CSV as `path`, whole or not at all (files/beside_file.hpp); false with the reason.
bool writeSliceCsv(const std::string& path, const ReachSlice& slice, std::string& reason);

// Saves the picture as the PNG `path` (grid * scale pixels a side), whole or not at all; false
// with the reason.
bool writeSlicePng(const std::string& path, const ReachSlice& slice, int scale,
                   std::string& reason);

} // namespace tolvane::reach
