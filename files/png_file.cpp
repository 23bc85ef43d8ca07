// SPDX-License-Identifier: Apache-2.0
// PNG pictures encoded by stb_image_write into memory and saved whole.
#include "files/png_file.hpp"

#include <stb_image_write.h>

#include "files/beside_file.hpp"

namespace tolvane::files {

std::string pictureSizeError(int width, int height) {
    if (width < 1 || height < 1) {
        return "a picture of " + std::to_string(width) + " x " + std::to_string(height) +
               " pixels holds nothing";
    }
    // Widened before multiplying, as 65536 x 65536 would overflow an int. Exactly 4096 x 4096
    // still passes.
    if (static_cast<long long>(width) * height > kLargestPicturePixels) {
        return std::to_string(width) + " x " + std::to_string(height) +
               " pixels is more than a picture may have (" + std::to_string(kLargestPicturePixels) +
               " pixels)";
    }
    return "";
}

std::string encodePng(int width, int height, const std::vector<unsigned char>& rgb) {
    std::string bytes;
    // Too few bytes would have the encoder read past the end: 2 x 2 pixels need 12. Extra bytes
    // are accepted and ignored.
    if (width < 1 || height < 1 ||
        rgb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
        return bytes;
    }
    // A lambda without captures converts to the plain function pointer stb takes, so the string
    // travels through the context pointer; each piece is added at its end.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                                   static_cast<std::size_t>(size));
    };
    // The last argument is the distance between rows in bytes, here 3 per pixel with no padding. A
    // result of 0 means failure, and clearing drops whatever was already appended.
    if (stbi_write_png_to_func(append, &bytes, width, height, 3, rgb.data(), width * 3) == 0) {
        bytes.clear();
    }
    return bytes;
}

bool savePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgb,
             std::string& reason) {
    // Encoded before any file is opened, so a failure here leaves the disk alone. Empty can stand
    // for failure because a PNG has at least its signature.
    const std::string bytes = encodePng(width, height, rgb);
    if (bytes.empty()) {
        reason = "the picture could not be encoded";
        return false;
    }
    return writeWholeFile(path, bytes, reason);
}

} // namespace tolvane::files
