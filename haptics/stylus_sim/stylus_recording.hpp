// SPDX-License-Identifier: Apache-2.0
// Recording of stylus sessions and their replay.
//
// A recording is text. Its first line names the format and its version,
// "tolvane-stylus-recording 1". Every further line is one reading of one stylus, written at
// each of its haptic frames, as 15 numbers separated by spaces: the stylus number (1 or 2), the
// stylus point x, y, z (millimetres, physical workspace), the rotation's 3 x 3 block row by row
// (r11 r12 r13 r21 r22 r23 r31 r32 r33) and the two buttons (1 held, 0 not). Numbers are
// written with enough digits to be read back bit for bit.
#pragma once

#include <string>
#include <vector>

#include "haptics/device_api/stylus_source.hpp"

namespace tolvane::devsim {

// The first line of a recording.
inline constexpr const char* kRecordingFormat = "tolvane-stylus-recording";
inline constexpr int kRecordingVersion = 1;

// Starts recording every reading of the attached devices named in `names` (stylus 1 is
// names[0], stylus 2 names[1]) to `path`; their sources keep driving them. False with a
// message naming the file in `error` when it cannot be written.
bool startRecording(const std::string& path, const char* const names[2], std::string& error);
// Writes out and closes the recording; false with a message in `error` when writing failed.
// Does nothing when no recording runs.
bool finishRecording(std::string& error);

// The readings of a recording, stylus by stylus, in order.
struct Recording {
    std::vector<StylusPose> styluses[2];
};
// Reads a whole recording; false with one line naming the file (and the line, where there is
// one) in `error` when it is missing, unreadable, of another format or version, or malformed.
bool readRecording(const std::string& path, Recording& recording, std::string& error);
// Attaches each recorded stylus (stylus 1 as names[0]) with a source that plays its readings one
// per haptic frame and then holds the last; returns how many were attached.
int attachReplay(const Recording& recording, const char* const names[2]);

} // namespace tolvane::devsim
