// SPDX-License-Identifier: Apache-2.0
// Recording of stylus sessions and their replay.
//
// A recording is text. Its first line names the format and its version,
// "tolvane-stylus-recording 1". Every further line is one reading of one stylus, written at
// each of its haptic frames, as 15 numbers separated by spaces: the stylus number (1 or 2), the
// stylus point x, y, z (millimetres, physical workspace), the rotation's 3 x 3 block row by row
// (r11 r12 r13 r21 r22 r23 r31 r32 r33) and the two buttons (1 held, 0 not). Numbers are
// written with enough digits to be read back bit for bit. A line holds at most
// kLongestRecordingLine characters, a stylus coordinate is at most kLargestStylusCoordinate
// either way, and the 3 x 3 block is a rotation: orthonormal within kRotationTolerance, its
// determinant positive.
//
// Only a regular file is replayed, and it is read as a stream, one line at a time, both when it
// is checked before the replay and while it plays: memory stays the same whatever its length.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "haptics/device_api/stylus_source.hpp"

namespace tolvane::devsim {

// The first line of a recording.
inline constexpr const char* kRecordingFormat = "tolvane-stylus-recording";
inline constexpr int kRecordingVersion = 1;

// The longest line a recording may hold, in characters, its line end not counted.
inline constexpr size_t kLongestRecordingLine = 4096;
// The largest stylus coordinate a reading may hold, millimetres, either sign. The scene maps a
// millimetre of the simulated workspace onto 3/28 cm (the workspace fit) and keeps the arms'
// targets in floats, so a coordinate beyond FLT_MAX * 28 / 3 (about 3.18e39) would make a target
// that is not finite; this bound stays a little inside that.
inline constexpr double kLargestStylusCoordinate = 3e39;
// How far a reading's rotation R may be from orthonormal: every entry of R times its transpose
// within this of the identity's. Recorded rotations are orthonormal to rounding (some 1e-16).
inline constexpr double kRotationTolerance = 1e-6;
// The most characters of a line that a message quotes.
inline constexpr size_t kLongestQuote = 80;

// Where the lines of a recording go: called with one whole line at a time, its line end included.
using RecordingSink = std::function<void(const char* line, size_t length)>;
// Starts recording every reading of the attached devices named in `names` (stylus 1 is
// names[0], stylus 2 names[1]) into `sink`, the format's first line first; their sources keep
// driving them.
void startRecording(const char* const names[2], RecordingSink sink);
// Stops recording: nothing more goes to the sink. Does nothing when no recording runs.
void stopRecording();
// Whether a recording runs (started and not stopped since).
bool recordingRuns();
// A recording wraps the sources of the devices it records, and a later startRecording reuses the
// wrapper. When a device's source changes while running, the new one goes inside the wrapper:
// takeRecordingWrapper takes the device's source away and destroys it, all but the wrapper around
// it, which it returns (nullptr when none); restoreRecordingWrapper puts the wrapper back around
// whatever source the device has by then. With `catchUp` while a recording runs, the device's
// held reading is first written once for each frame it missed while it had no source (as many
// as the stylus with the most readings in the recording has more than it), so that its readings
// stay in step with the other stylus's. While a recorded device is pulled out (its stylus
// detached), its held reading is written at each frame the other stylus writes one.
std::unique_ptr<StylusSource> takeRecordingWrapper(const char* name);
// Puts `wrapper` (from takeRecordingWrapper; nullptr does nothing) back on the device `name`.
void restoreRecordingWrapper(const char* name, std::unique_ptr<StylusSource> wrapper, bool catchUp);

// Reads a recording from an open file one line at a time, from its first byte. The file is read
// with pread, so several readers of one descriptor do not disturb each other. With an `end` of 0
// or more the file ends there for the reader, whatever it holds beyond (what a writer appends
// after a check is not part of the recording checked).
class RecordingReader {
  public:
    // Reads `fd` (not owned); `name` names the file in messages.
    RecordingReader(int fd, std::string name, long long end = -1);
    // Reads `fd` from byte `offset`, where line `line` (2 or more) of a recording checked before
    // begins: the first line is not looked at again.
    RecordingReader(int fd, std::string name, long long offset, long line, long long end = -1);
    // What next() found.
    enum class Result { Reading, End, Fault };
    // Checks the first line on the first call; then gives the next reading, its stylus (1 or 2)
    // and pose. End after the last line. Fault with one line in `error` naming the file (and the
    // line, where there is one) when the file cannot be read, is of another format or version,
    // or a line is malformed, longer than kLongestRecordingLine or holds a number that is not
    // finite, a coordinate beyond kLargestStylusCoordinate or a rotation that is not one; every
    // later call gives End.
    Result next(int& stylus, StylusPose& pose, std::string& error);
    // Byte offset in the file of the line next() read last.
    long long lineOffset() const { return lineStart_; }
    // Number of the line next() read last (the first line is 1).
    long lineNumber() const { return lineNumber_; }

  private:
    enum class Line { Read, End, TooLong, Failed };
    Line readLine();
    bool fault(const std::string& what, std::string& error);

    int fd_;
    std::string name_;
    long long fileEnd_ = -1;  // where the file ends for this reader; -1: where it ends
    long long offset_ = 0;    // file offset of the byte after the buffer's content
    long long lineStart_ = 0; // file offset of the line last read
    char buffer_[8192];
    size_t begin_ = 0, end_ = 0; // unread part of the buffer
    std::string line_;           // the line last read, without its line end
    std::string token_;          // the number being read
    long lineNumber_ = 0;
    bool over_ = false;
};

// What a check of a whole recording found: the readings of stylus 1 and stylus 2, and the bytes
// it read: the file's size when the check began.
struct RecordingCounts {
    long readings[2] = {0, 0};
    long long bytes = 0;
};
// A recording's index holds one entry every kIndexStride readings of each stylus.
inline constexpr long kIndexStride = 1024;
// Where a line of a recording begins: its byte offset in the file and its line number.
struct IndexEntry {
    long long offset;
    long line;
};
// A sparse index of a recording, built as it is checked: for each stylus, the lines of its
// readings 1, 1 + kIndexStride, 1 + 2 kIndexStride and so on (16 bytes per kIndexStride
// readings), so that reading k is found by reading forward from entry (k - 1) / kIndexStride.
struct RecordingIndex {
    std::vector<IndexEntry> entries[2];
};
// Reads all of `fd` as it is when the check begins (its size then, from fstat: a file that grows
// meanwhile is never chased) through a RecordingReader, counting the readings and, when `index`
// is not nullptr, indexing them; false with the reader's message in `error` at the first fault.
bool checkRecording(int fd, const std::string& name, RecordingCounts& counts, std::string& error,
                    RecordingIndex* index = nullptr);

// An open recording file (stylus_recording.cpp).
struct OpenFile;
// A recording checked whole and held open for its replay.
struct CheckedRecording {
    std::string path;                            // as given
    std::shared_ptr<OpenFile> file;              // closed with the last source that reads it
    RecordingCounts counts;                      // its readings of stylus 1 and stylus 2
    std::shared_ptr<const RecordingIndex> index; // built by the check
};
// The descriptor of an open recording file.
int descriptorOf(const OpenFile& file);
// "PATH: not a regular file (a FIFO)", and the like for the other kinds of file, by the mode
// stat gave.
std::string notRegularFile(const std::string& path, unsigned mode);
// Opens the recording at `path` and checks it whole. False with one line naming the file in
// `error` when it is not a regular file (a FIFO, device, directory or socket is refused before
// anything is read from it), cannot be read, is malformed or holds no reading of stylus 1.
bool openRecording(const std::string& path, CheckedRecording& recording, std::string& error);
// Attaches the recording's stylus 1 as names[0] and, when names[1] is not nullptr and the
// recording has readings of stylus 2, its stylus 2 as names[1], each with a source that reads its
// readings from the file as it plays, one per haptic frame, and then holds the last; the replay's
// timeline (replay_timeline.hpp) can pause, seek and pace it. Returns how many were attached.
int attachRecording(const CheckedRecording& recording, const char* const names[2]);
// openRecording, then attachRecording; false with the message in `error`, and nothing attached,
// when the recording is refused.
bool attachReplay(const std::string& path, const char* const names[2], std::string& error);

} // namespace tolvane::devsim
