// SPDX-License-Identifier: Apache-2.0
// Stylus recordings: a source that writes every reading, the streaming reader and its index.
#include "haptics/stylus_sim/stylus_recording.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "files/file_kind.hpp"
#include "haptics/device_api/device_state.hpp"
#include "haptics/stylus_sim/recording_lines.hpp"
#include "haptics/stylus_sim/replay_timeline.hpp"
#include "haptics/stylus_sim/simulation.hpp"

namespace tolvane::devsim {

// An open recording, closed with the last source that reads it.
struct OpenFile {
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    ~OpenFile() { close(fd); }
    // A copy would close the same descriptor a second time, by then perhaps another file's, so the
    // descriptor has this one owner and is shared through a shared_ptr.
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd;
};

namespace {

// writeReading calls this without a test, and calling an empty std::function throws, so fill and
// restoreRecordingWrapper test it first.
RecordingSink recorder;    // empty while no recording runs
long recorded[2] = {0, 0}; // readings of stylus 1 and 2 written since the recording started

// Writes one reading of `stylus` to the recorder, which runs.
void writeReading(int stylus, const StylusPose& pose) {
    const double* p = pose.position;
    const double* r = pose.rotation; // element (row, column) at 4 * column + row
    char line[512];                  // 13 numbers of at most 24 characters each, and a few
    // Seventeen significant digits bring a double back exactly. The matrix is stored by columns,
    // so r[0], r[4], r[8] is its first row; parseReading reverses this order, and the two must
    // change together.
    const int n = std::snprintf(
        line, sizeof line,
        "%d %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %d %d\n",
        stylus, p[0], p[1], p[2], r[0], r[4], r[8], r[1], r[5], r[9], r[2], r[6], r[10],
        pose.button1 ? 1 : 0, pose.button2 ? 1 : 0);
    // snprintf returns the length the whole line would need, so a line that was cut is dropped
    // rather than written broken. It is not counted either, which keeps recorded equal to the
    // lines the sink was given.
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

// Opens `path` for reading when it is a regular file: looked at before it is opened (opening
// some devices does something) and again once open, without waiting for a FIFO's writer.
// Returns the descriptor, or -1 with the message in `error`.
int openRegularFile(const std::string& path, std::string& error) {
    struct stat st {};
    // When stat fails, the open below is left to fail as well and give the reason in errno.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = notRegularFile(path, st.st_mode);
        return -1;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot be read: " + std::strerror(errno);
        return -1;
    }
    // The path may lead to another file since stat looked at it; fstat looks at the one that was
    // opened.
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
    // Both counts restart together, since restoreRecordingWrapper measures how far one stylus is
    // behind the other by their difference.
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
            // A wrapper left by an earlier recording is used again, because wrapping it once more
            // would write each reading twice. A null source fails the cast as well and gets a new
            // wrapper with nothing inside.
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
    // The wrappers stay on their devices and merely pass readings through until startRecording
    // finds them again.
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
    // Destroys the wrapped source but keeps the wrapper, with its stylus number, for
    // restoreRecordingWrapper.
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
    // lineNumber_ must already count the faulty line. Setting over_ makes later calls of next()
    // give End.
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
    return path + ": " + files::notRegularReason(mode_t(mode));
}

int descriptorOf(const OpenFile& file) {
    return file.fd;
}

bool openRecording(const std::string& path, CheckedRecording& recording, std::string& error) {
    const int fd = openRegularFile(path, error);
    if (fd < 0) {
        return false;
    }
    // The descriptor gets its owner before the check, so each return below closes it unless the
    // recording takes the file.
    auto file = std::make_shared<OpenFile>(fd);
    RecordingCounts counts;
    auto index = std::make_shared<RecordingIndex>();
    if (!checkRecording(fd, path, counts, error, index.get())) {
        return false;
    }
    // Stylus 2 may be absent, but a recording of stylus 2 alone is refused.
    if (counts.readings[0] == 0) {
        error = path + ": holds no reading of stylus 1";
        return false;
    }
    // Filled in after the last check, so a refused file leaves the caller's recording unchanged.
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
    // The whole file is checked before a device is touched, so a fault in its last line still
    // leaves the devices as they were.
    if (!openRecording(path, recording, error)) {
        return false;
    }
    attachRecording(recording, names);
    return true;
}

} // namespace tolvane::devsim
