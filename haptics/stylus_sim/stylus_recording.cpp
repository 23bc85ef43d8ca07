// SPDX-License-Identifier: Apache-2.0
// Stylus recordings: a source that writes every reading, the streaming reader and its index.
#include "haptics/stylus_sim/stylus_recording.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "haptics/device_api/device_state.hpp"
#include "haptics/stylus_sim/replay_timeline.hpp"
#include "haptics/stylus_sim/simulation.hpp"

namespace tolvane::devsim {

// An open recording, closed with the last source that reads it.
struct OpenFile {
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile() { close(fd); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd;
};

namespace {

constexpr int kNumbersPerLine = 15;

RecordingSink recorder;    // empty while no recording runs
long recorded[2] = {0, 0}; // readings of stylus 1 and 2 written since the recording started

// Writes one reading of `stylus` to the recorder, which runs.
void writeReading(int stylus, const StylusPose& pose) {
    const double* p = pose.position;
    const double* r = pose.rotation; // element (row, column) at 4 * column + row
    char line[512];                  // 13 numbers of at most 24 characters each, and a few
    const int n = std::snprintf(
        line, sizeof line,
        "%d %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %d %d\n",
        stylus, p[0], p[1], p[2], r[0], r[4], r[8], r[1], r[5], r[9], r[2], r[6], r[10],
        pose.button1 ? 1 : 0, pose.button2 ? 1 : 0);
    if (n > 0 && size_t(n) < sizeof line) {
        recorder(line, size_t(n));
        ++recorded[stylus - 1];
    }
}

// Writes the device's held reading (where its stylus is, its buttons as they are) as `stylus`'s,
// once for each reading it is behind the stylus with the most.
void writeHeldReadings(const Device& d, int stylus) {
    StylusPose held = d.stylus;
    held.button1 = d.buttonDown[0];
    held.button2 = d.buttonDown[1];
    const long behind = std::max(recorded[0], recorded[1]) - recorded[stylus - 1];
    for (long i = 0; i < behind; ++i) {
        writeReading(stylus, held);
    }
}

class RecordingSource;

// The recorder's stylus on the device, when its source is a recording's wrapper; 0 otherwise.
int recordedStylus(const Device& d);

// A detached stylus's device is pulled out and its source no longer asked: once the other
// stylus has written its reading of a frame, every recorded stylus that is detached writes its
// held reading (buttons released) for that frame too, so that the file holds the removal and
// both styluses stay in step, also when one is detached before the recording starts.
void writeDetachedReadings() {
    for (const Device& d : devlib::library().devices) {
        const int stylus = recordedStylus(d);
        if (stylus != 0 && !d.plugged) {
            writeHeldReadings(d, stylus);
        }
    }
}

// Passes every reading of the source it wraps (or the held stylus, without one) to the recorder.
class RecordingSource : public StylusSource {
  public:
    RecordingSource(int stylus, std::unique_ptr<StylusSource> inner)
        : stylus_(stylus), inner_(std::move(inner)) {}
    void fill(const double workspace[6], StylusPose& pose) override {
        if (inner_ != nullptr) {
            inner_->fill(workspace, pose);
        }
        if (recorder) {
            writeReading(stylus_, pose);
            writeDetachedReadings();
        }
    }
    bool connected() const override { return inner_ == nullptr || inner_->connected(); }

    int stylus() const { return stylus_; }
    void setStylus(int stylus) { stylus_ = stylus; }
    std::unique_ptr<StylusSource>& inner() { return inner_; }

  private:
    int stylus_;
    std::unique_ptr<StylusSource> inner_;
};

int recordedStylus(const Device& d) {
    const auto* wrapper = dynamic_cast<const RecordingSource*>(d.source.get());
    return wrapper != nullptr ? wrapper->stylus() : 0;
}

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

// At most kLongestQuote bytes of `text` in double quotes, cut at a character's end. Only what a
// terminal shows as text is quoted as it is: every other byte (a control character, C0 or C1,
// and a byte that is not part of well-formed UTF-8) is shown as "?", so that a corrupt file can
// never send the terminal a control sequence.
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

// Parses one reading line into its stylus number and pose; false with the fault in `fault`.
// `token` is room for one number, kept from line to line so that a good line allocates nothing.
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

// Checks the first line; false with the fault in `fault`.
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

// What a file that is not a regular one is, for the message that refuses it.
const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISDIR(mode)) {
        return "a directory";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a plain file";
}

// Opens `path` for reading when it is a regular file: looked at before it is opened (opening
// some devices does something) and again once open, without waiting for a FIFO's writer.
// Returns the descriptor, or -1 with the message in `error`.
int openRegularFile(const std::string& path, std::string& error) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = notRegularFile(path, st.st_mode);
        return -1;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot be read: " + std::strerror(errno);
        return -1;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = notRegularFile(path, st.st_mode);
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void startRecording(const char* const names[2], RecordingSink sink) {
    recorder = std::move(sink);
    recorded[0] = recorded[1] = 0;
    char header[64];
    const int n =
        std::snprintf(header, sizeof header, "%s %d\n", kRecordingFormat, kRecordingVersion);
    recorder(header, size_t(n));
    for (int stylus = 1; stylus <= 2; ++stylus) {
        for (const std::string& name : attachedDevices()) {
            if (name != names[stylus - 1]) {
                continue;
            }
            std::unique_ptr<StylusSource> inner = takeStylusSource(name.c_str());
            if (auto* wrapper = dynamic_cast<RecordingSource*>(inner.get())) {
                wrapper->setStylus(stylus); // from an earlier recording: it records again
                setStylusSource(name.c_str(), std::move(inner));
            } else {
                setStylusSource(name.c_str(),
                                std::make_unique<RecordingSource>(stylus, std::move(inner)));
            }
        }
    }
}

void stopRecording() {
    recorder = nullptr;
}

bool recordingRuns() {
    return bool(recorder);
}

std::unique_ptr<StylusSource> takeRecordingWrapper(const char* name) {
    std::unique_ptr<StylusSource> source = takeStylusSource(name);
    auto* wrapper = dynamic_cast<RecordingSource*>(source.get());
    if (wrapper == nullptr) {
        return nullptr; // the source goes
    }
    wrapper->inner().reset();
    return source;
}

void restoreRecordingWrapper(const char* name, std::unique_ptr<StylusSource> wrapper,
                             bool catchUp) {
    auto* w = dynamic_cast<RecordingSource*>(wrapper.get());
    if (w == nullptr) {
        return;
    }
    if (catchUp && recorder) {
        writeHeldReadings(attachDevice(name), w->stylus());
    }
    w->inner() = takeStylusSource(name);
    setStylusSource(name, std::move(wrapper));
}

RecordingReader::RecordingReader(int fd, std::string name, long long end)
    : fd_(fd), name_(std::move(name)), fileEnd_(end) {}

RecordingReader::RecordingReader(int fd, std::string name, long long offset, long line,
                                 long long end)
    : fd_(fd), name_(std::move(name)), fileEnd_(end), offset_(offset), lineNumber_(line - 1) {}

RecordingReader::Line RecordingReader::readLine() {
    line_.clear();
    lineStart_ = offset_ - (long long)(end_ - begin_);
    bool any = false; // anything of this line read, even an empty line's line end
    for (;;) {
        if (begin_ == end_) {
            size_t wanted = sizeof buffer_;
            if (fileEnd_ >= 0) {
                wanted = offset_ >= fileEnd_
                             ? 0
                             : size_t(std::min<long long>(fileEnd_ - offset_, (long long)wanted));
            }
            ssize_t n = 0;
            while (wanted > 0 && (n = pread(fd_, buffer_, wanted, off_t(offset_))) < 0 &&
                   errno == EINTR) {
            }
            if (n < 0) {
                return Line::Failed;
            }
            if (n == 0) { // a last line without its line end counts as a line
                return any ? Line::Read : Line::End;
            }
            offset_ += n;
            begin_ = 0;
            end_ = size_t(n);
        }
        any = true;
        const char* start = buffer_ + begin_;
        const void* found = std::memchr(start, '\n', end_ - begin_);
        const size_t length =
            found != nullptr ? size_t(static_cast<const char*>(found) - start) : end_ - begin_;
        if (line_.size() + length > kLongestRecordingLine) {
            return Line::TooLong;
        }
        line_.append(start, length);
        begin_ += length;
        if (found != nullptr) {
            ++begin_;
            return Line::Read;
        }
    }
}

bool RecordingReader::fault(const std::string& what, std::string& error) {
    error = name_ + ":" + std::to_string(lineNumber_) + ": " + what;
    over_ = true;
    return false;
}

RecordingReader::Result RecordingReader::next(int& stylus, StylusPose& pose, std::string& error) {
    while (!over_) {
        const Line got = readLine();
        if (got == Line::End) {
            if (lineNumber_ == 0) {
                lineNumber_ = 1;
                std::string what;
                checkHeader("", what);
                fault(what, error);
                return Result::Fault;
            }
            over_ = true;
            return Result::End;
        }
        if (got == Line::Failed) {
            error = name_ + ": cannot be read: " + std::strerror(errno);
            over_ = true;
            return Result::Fault;
        }
        ++lineNumber_;
        std::string what;
        if (got == Line::TooLong) {
            fault("the line is longer than " + std::to_string(kLongestRecordingLine) +
                      " characters",
                  error);
            return Result::Fault;
        }
        if (lineNumber_ == 1) {
            if (!checkHeader(line_, what)) {
                fault(what, error);
                return Result::Fault;
            }
            continue;
        }
        if (!parseReading(line_, token_, stylus, pose, what)) {
            fault(what, error);
            return Result::Fault;
        }
        return Result::Reading;
    }
    return Result::End;
}

bool checkRecording(int fd, const std::string& name, RecordingCounts& counts, std::string& error,
                    RecordingIndex* index) {
    counts = RecordingCounts{};
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error = name + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    counts.bytes = st.st_size;
    RecordingReader reader(fd, name, counts.bytes);
    int stylus = 0;
    StylusPose pose;
    for (;;) {
        switch (reader.next(stylus, pose, error)) {
        case RecordingReader::Result::Reading:
            if (index != nullptr && counts.readings[stylus - 1] % kIndexStride == 0) {
                index->entries[stylus - 1].push_back({reader.lineOffset(), reader.lineNumber()});
            }
            ++counts.readings[stylus - 1];
            break;
        case RecordingReader::Result::End:
            return true;
        case RecordingReader::Result::Fault:
            return false;
        }
    }
}

std::string notRegularFile(const std::string& path, unsigned mode) {
    return path + ": not a regular file (" + kindOf(mode_t(mode)) + ")";
}

int descriptorOf(const OpenFile& file) {
    return file.fd;
}

bool openRecording(const std::string& path, CheckedRecording& recording, std::string& error) {
    const int fd = openRegularFile(path, error);
    if (fd < 0) {
        return false;
    }
    auto file = std::make_shared<OpenFile>(fd);
    RecordingCounts counts;
    auto index = std::make_shared<RecordingIndex>();
    if (!checkRecording(fd, path, counts, error, index.get())) {
        return false;
    }
    if (counts.readings[0] == 0) {
        error = path + ": holds no reading of stylus 1";
        return false;
    }
    recording.path = path;
    recording.file = std::move(file);
    recording.counts = counts;
    recording.index = std::move(index);
    return true;
}

int attachRecording(const CheckedRecording& recording, const char* const names[2]) {
    int attached = 0;
    playRecording(recording, names, attached);
    return attached;
}

bool attachReplay(const std::string& path, const char* const names[2], std::string& error) {
    CheckedRecording recording;
    if (!openRecording(path, recording, error)) {
        return false;
    }
    attachRecording(recording, names);
    return true;
}

} // namespace tolvane::devsim
