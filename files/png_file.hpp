// SPDX-License-Identifier: Apache-2.0
// PNG pictures saved through the one writer: stb_image_write encodes into memory through its
// callback writer, and the bytes are saved whole beside the target (beside_file.hpp), so that a
// picture is either all there or not written, and a failure gives its reason.
#pragma once

#include <string>
#include <vector>

namespace tolvane::files {

// The most pixels a picture of the studio's view may have: 4096 x 4096. A larger one would take
// more than 100 MB while it is read back and encoded, and seconds of the window's time.
inline constexpr long long kLargestPicturePixels = 4096LL * 4096LL;

// Why a picture of width x height pixels cannot be made ("16000 x 16000 pixels is more than a
// picture may have (16777216 pixels)", or for a size below 1 pixel); empty when it can.
std::string pictureSizeError(int width, int height);

// The PNG encoding of `rgb` (width x height pixels, 3 bytes each, rows from the top); empty when
// stb cannot encode it.
std::string encodePng(int width, int height, const std::vector<unsigned char>& rgb);

// Saves `rgb` (as for encodePng) as a PNG at `path`, whole or not at all; false with the reason
// in `reason`. The size is the caller's to bound.
bool savePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb,
             std::string& reason);

} // namespace tolvane::files
