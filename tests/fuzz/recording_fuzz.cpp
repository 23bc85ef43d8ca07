// SPDX-License-Identifier: Apache-2.0
// Fuzz target of the stylus recording reader and the replay: any bytes as a recording file.
//
// A check that passes must have seen the format's first line and only lines of at most 4,096
// characters, one reading for each line after the first, each with a stylus of 1 or 2 and only
// finite numbers, its coordinates within the scene's bound. A check that fails must say so in one
// line naming the file, of bounded length, with no control character and no quote of more than
// 80 characters; a fault of length must name a line that is too long. A replay of a recording
// that passed must play each stylus's readings, one per haptic frame of both devices, in the
// order the reader gives them, and then hold the last. Each entry of the index built by the check
// must begin the reading it stands for.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "haptics/device_api/hd.hpp"
#include "haptics/device_api/hl.hpp"
#include "haptics/stylus_sim/simulation.hpp"
#include "haptics/stylus_sim/stylus_recording.hpp"

using namespace tolvane;
using namespace tolvane::devsim;

namespace {

int file = -1;
std::string path;

[[noreturn]] void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "recording fuzz: %s: %s\n", what, detail.c_str());
    std::abort();
}

// The input's lines, split at line feeds only; a last piece without one counts when not empty.
std::vector<std::string> linesOf(const uint8_t* data, size_t size) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += char(data[i]);
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

void checkMessage(const std::string& error, const std::vector<std::string>& lines) {
    if (error.compare(0, path.size() + 1, path + ":") != 0) {
        fail("the message does not name the file", error);
    }
    if (error.size() > path.size() + 300) {
        fail("the message is too long", error);
    }
    for (size_t i = 0; i < error.size();) {
        const unsigned char c = static_cast<unsigned char>(error[i]);
        if (c < 0x20 || c == 0x7f) {
            fail("the message holds a control character", error);
        }
        // Beyond ASCII only well-formed UTF-8 of a character from U+00A0 on (no C1 control).
        const size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        unsigned point = length == 1 ? c : c & (0x7Fu >> length);
        for (size_t k = 1; k < length && length != 0; ++k) {
            const unsigned char next = i + k < error.size() ? error[i + k] : 0;
            if ((next & 0xC0) != 0x80) {
                fail("the message holds a byte that is not UTF-8", error);
            }
            point = point << 6 | (next & 0x3Fu);
        }
        if (length == 0 || (length > 1 && point < 0xA0)) {
            fail("the message holds a C1 control or a stray byte", error);
        }
        i += length;
    }
    size_t open = error.find('"');
    while (open != std::string::npos) {
        const size_t close = error.find('"', open + 1);
        if (close != std::string::npos && close - open - 1 > kLongestQuote) {
            fail("the message quotes too much", error);
        }
        open = close;
    }
    const long line = std::strtol(error.c_str() + path.size() + 1, nullptr, 10);
    if (error == path + ":" + std::to_string(line) + ": the line is longer than 4096 characters" &&
        (line < 1 || size_t(line) > lines.size() ||
         lines[size_t(line) - 1].size() <= kLongestRecordingLine)) {
        fail("a fault of length names a line that is not too long", error);
    }
}

void checkReading(int stylus, const StylusPose& pose) {
    if (stylus != 1 && stylus != 2) {
        fail("a reading of no stylus", std::to_string(stylus));
    }
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(pose.position[i]) ||
            std::fabs(pose.position[i]) > kLargestStylusCoordinate) {
            fail("a coordinate out of bounds", std::to_string(pose.position[i]));
        }
    }
    for (double r : pose.rotation) {
        if (!std::isfinite(r)) {
            fail("a rotation element not finite", std::to_string(r));
        }
    }
    // Columns of the 3 x 3 block (OpenGL element order) orthonormal within the tolerance.
    const double* m = pose.rotation;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double dot =
                m[4 * i] * m[4 * j] + m[4 * i + 1] * m[4 * j + 1] + m[4 * i + 2] * m[4 * j + 2];
            if (std::fabs(dot - (i == j ? 1.0 : 0.0)) > 2 * kRotationTolerance) {
                fail("a rotation that is not one", std::to_string(dot));
            }
        }
    }
}

// Plays the recording on two simulated devices and compares each stylus's positions with the
// readings the reader gave.
void checkReplay(const std::vector<StylusPose> readings[2]) {
    resetSimulation();
    const char* const names[2] = {"fuzz stylus 1", "fuzz stylus 2"};
    std::string error;
    if (!attachReplay(path, names, error)) {
        fail("a recording that passed its check was not replayed", error);
    }
    // Each haptic frame runs stylus 1's device, then stylus 2's, as the viewer's frame does.
    HlContext contexts[2] = {0, 0};
    for (int s = 0; s < 2; ++s) {
        if (!readings[s].empty()) {
            contexts[s] = hlCreateContext(hdInitDevice(names[s]));
        }
    }
    const size_t frames = std::max(readings[0].size(), readings[1].size());
    for (size_t frame = 0; frame <= frames; ++frame) {
        for (int s = 0; s < 2; ++s) {
            if (contexts[s] == 0) {
                continue;
            }
            hlMakeCurrent(contexts[s]);
            hlBeginFrame();
            double p[3] = {0, 0, 0};
            hlGetDoublev(HL_DEVICE_POSITION, p); // the identity touch-workspace matrix
            hlEndFrame();
            const StylusPose& want = readings[s][std::min(frame, readings[s].size() - 1)];
            for (int i = 0; i < 3; ++i) {
                if (!(p[i] == want.position[i])) {
                    fail("the replay played another position than the reader read",
                         "stylus " + std::to_string(s + 1) + ", frame " + std::to_string(frame));
                }
            }
        }
    }
    hlMakeCurrent(0);
    resetSimulation();
}

// A check that indexes takes the recording too, and a reader started at each entry of its index
// reads that entry's reading first.
void checkIndex(const RecordingCounts& counts, const std::vector<StylusPose> readings[2]) {
    RecordingIndex index;
    RecordingCounts indexed;
    std::string error;
    if (!checkRecording(file, path, indexed, error, &index)) {
        fail("the check that indexes refused it", error);
    }
    for (int s = 0; s < 2; ++s) {
        const size_t entries = size_t((counts.readings[s] + kIndexStride - 1) / kIndexStride);
        if (index.entries[s].size() != entries) {
            fail("an index of another length", std::to_string(index.entries[s].size()));
        }
        for (size_t e = 0; e < entries; ++e) {
            const IndexEntry& entry = index.entries[s][e];
            RecordingReader from(file, path, entry.offset, entry.line);
            int stylus = 0;
            StylusPose pose;
            const StylusPose& expected = readings[s][e * size_t(kIndexStride)];
            if (from.next(stylus, pose, error) != RecordingReader::Result::Reading ||
                stylus != s + 1 ||
                std::memcmp(pose.position, expected.position, sizeof pose.position) != 0 ||
                std::memcmp(pose.rotation, expected.rotation, sizeof pose.rotation) != 0) {
                fail("an index entry does not begin its reading", std::to_string(entry.line));
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    file = memfd_create("recording", MFD_CLOEXEC);
    if (file < 0) {
        std::abort();
    }
    path = "/proc/self/fd/" + std::to_string(file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (ftruncate(file, 0) != 0 || pwrite(file, data, size, 0) != ssize_t(size)) {
        std::abort();
    }
    const std::vector<std::string> lines = linesOf(data, size);
    RecordingCounts counts;
    std::string error;
    const bool ok = checkRecording(file, path, counts, error);
    if (!ok) {
        checkMessage(error, lines);
        return 0;
    }
    for (const std::string& line : lines) {
        if (line.size() > kLongestRecordingLine) {
            fail("a line too long was taken", std::to_string(line.size()));
        }
    }
    if (lines.empty() || lines[0].compare(0, 26, "tolvane-stylus-recording 1") != 0) {
        fail("a recording without the format's first line was taken", "");
    }
    if (size_t(counts.readings[0] + counts.readings[1]) != lines.size() - 1) {
        fail("readings and lines differ in number", std::to_string(lines.size()));
    }
    std::vector<StylusPose> readings[2];
    RecordingReader reader(file, path);
    int stylus = 0;
    StylusPose pose;
    while (reader.next(stylus, pose, error) == RecordingReader::Result::Reading) {
        checkReading(stylus, pose);
        readings[stylus - 1].push_back(pose);
    }
    if (long(readings[0].size()) != counts.readings[0] ||
        long(readings[1].size()) != counts.readings[1]) {
        fail("a second read gave other readings", "");
    }
    checkIndex(counts, readings);
    if (!readings[0].empty()) {
        checkReplay(readings);
    }
    return 0;
}
