// SPDX-License-Identifier: Apache-2.0
// Text as the tests read it: a whole file, and a text or a file cut into its lines. Header-only,
// so tests linked against one library alone can use it too.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tolvane::test {

// The bytes of the file at `path`; empty when it cannot be read.
inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of `text`, without their line ends; a last line needs none.
inline std::vector<std::string> textLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The lines of the file at `path`, without their line ends; none when it cannot be read.
inline std::vector<std::string> readLines(const std::string& path) {
    return textLines(fileText(path));
}

} // namespace tolvane::test
