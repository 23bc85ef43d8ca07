// SPDX-License-Identifier: Apache-2.0
// The lines of a stylus recording: the first line, a reading and its checks, and a line quoted
// for a message.
#include "haptics/stylus_sim/recording_lines.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "haptics/stylus_sim/stylus_recording.hpp"

namespace tolvane::devsim {

namespace {

constexpr int kNumbersPerLine = 15;

// The length of the well-formed UTF-8 sequence at text[at] when it is a character a terminal
// shows as one (from U+00A0 on: not a C1 control such as U+009B, which some terminals take as
// the start of a control sequence); 0 for anything else, a byte on its own.
size_t shownCharacter(const std::string& text, size_t at) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    unsigned point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        point = point << 6 | (next & 0x3Fu);
    }
    const unsigned shortest[5] = {0, 0, 0x80, 0x800, 0x10000}; // below: an overlong form
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    return point >= 0xA0 && point >= shortest[length] && point <= 0x10FFFF && !surrogate ? length
                                                                                         : 0;
}

bool isSeparator(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Whether `m`, a 3 x 3 block row by row, is a rotation: m times its transpose within
// kRotationTolerance of the identity, entry by entry, and its determinant positive (not a
// reflection).
bool isRotation(const double m[9]) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double dot =
                m[3 * i] * m[3 * j] + m[3 * i + 1] * m[3 * j + 1] + m[3 * i + 2] * m[3 * j + 2];
            if (!(std::fabs(dot - (i == j ? 1.0 : 0.0)) <= kRotationTolerance)) {
                return false;
            }
        }
    }
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    return det > 0;
}

} // namespace

std::string quote(const std::string& text) {
    const bool cut = text.size() > kLongestQuote;
    const size_t room = cut ? kLongestQuote - 3 : text.size();
    std::string q = "\"";
    for (size_t i = 0; i < room;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : shownCharacter(text, i);
        if (length == 0 || (c < 0x80 && (c < 0x20 || c == 0x7f))) {
            q += '?';
            ++i;
        } else if (i + length > room) {
            break; // not inside a character
        } else {
            q.append(text, i, length);
            i += length;
        }
    }
    return q + (cut ? "...\"" : "\"");
}

bool parseReading(const std::string& line, std::string& token, int& stylus, StylusPose& pose,
                  std::string& fault) {
    double v[kNumbersPerLine];
    int count = 0;
    size_t at = 0;
    for (;;) {
        while (at < line.size() && isSeparator(line[at])) {
            ++at;
        }
        if (at == line.size()) {
            break;
        }
        size_t tokenEnd = at;
        while (tokenEnd < line.size() && !isSeparator(line[tokenEnd])) {
            ++tokenEnd;
        }
        token.assign(line, at, tokenEnd - at);
        char* end = nullptr;
        const double x = std::strtod(token.c_str(), &end);
        if (end != token.c_str() + token.size()) { // also a token holding a NUL byte
            fault = quote(token) + " is not a number";
            return false;
        }
        if (!std::isfinite(x)) {
            fault = "number " + std::to_string(count + 1) + " is not finite";
            return false;
        }
        if (count >= 1 && count <= 3 && std::fabs(x) > kLargestStylusCoordinate) {
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", kLargestStylusCoordinate);
            fault = "number " + std::to_string(count + 1) +
                    " is too large for the scene (a stylus coordinate is at most " + limit +
                    " mm either way)";
            return false;
        }
        if (count < kNumbersPerLine) {
            v[count] = x;
        }
        ++count;
        at = tokenEnd;
    }
    if (count != kNumbersPerLine) {
        fault = "a reading holds " + std::to_string(kNumbersPerLine) + " numbers, this line " +
                std::to_string(count);
        return false;
    }
    if (v[0] != 1 && v[0] != 2) {
        fault = "the stylus number must be 1 or 2";
        return false;
    }
    if ((v[13] != 0 && v[13] != 1) || (v[14] != 0 && v[14] != 1)) {
        fault = "a button must be 0 or 1";
        return false;
    }
    if (!isRotation(v + 4)) {
        char tolerance[32];
        std::snprintf(tolerance, sizeof tolerance, "%g", kRotationTolerance);
        fault = std::string("the rotation must be orthonormal within ") + tolerance +
                ", its determinant positive";
        return false;
    }
    stylus = int(v[0]);
    for (int i = 0; i < 3; ++i) {
        pose.position[i] = v[1 + i];
        for (int col = 0; col < 3; ++col) {
            pose.rotation[4 * col + i] = v[4 + 3 * i + col];
        }
    }
    pose.button1 = v[13] == 1;
    pose.button2 = v[14] == 1;
    return true;
}

bool checkHeader(const std::string& line, std::string& fault) {
    const std::string expected =
        std::string(kRecordingFormat) + " " + std::to_string(kRecordingVersion);
    std::string trimmed = line;
    while (!trimmed.empty() && (trimmed.back() == '\r' || trimmed.back() == ' ')) {
        trimmed.pop_back();
    }
    if (trimmed == expected) {
        return true;
    }
    const std::string prefix = std::string(kRecordingFormat) + " ";
    if (trimmed.compare(0, prefix.size(), prefix) == 0) {
        fault = "format version " + quote(trimmed.substr(prefix.size())) +
                " is not one this program reads (it reads " + std::to_string(kRecordingVersion) +
                ")";
    } else {
        fault = "not a stylus recording (the first line must be \"" + expected + "\")";
    }
    return false;
}

} // namespace tolvane::devsim
