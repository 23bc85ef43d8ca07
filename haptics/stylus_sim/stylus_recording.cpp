// SPDX-License-Identifier: Apache-2.0
// Stylus recordings: a source that writes every reading, the reader and the replay source.
#include "haptics/stylus_sim/stylus_recording.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "haptics/stylus_sim/simulation.hpp"

namespace tolvane::devsim {

namespace {

constexpr int kNumbersPerLine = 15;

struct Recorder {
    std::FILE* file = nullptr;
    std::string path;
    bool failed = false;
};

Recorder recorder;

// Passes every reading of the source it wraps (or the held stylus, without one) to the file.
class RecordingSource : public StylusSource {
  public:
    RecordingSource(int stylus, std::unique_ptr<StylusSource> inner)
        : stylus_(stylus), inner_(std::move(inner)) {}
    void fill(const double workspace[6], StylusPose& pose) override {
        if (inner_ != nullptr) {
            inner_->fill(workspace, pose);
        }
        if (recorder.file == nullptr) {
            return;
        }
        const double* p = pose.position;
        const double* r = pose.rotation; // element (row, column) at 4 * column + row
        const int n = std::fprintf(
            recorder.file,
            "%d %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %d %d\n",
            stylus_, p[0], p[1], p[2], r[0], r[4], r[8], r[1], r[5], r[9], r[2], r[6], r[10],
            pose.button1 ? 1 : 0, pose.button2 ? 1 : 0);
        recorder.failed = recorder.failed || n < 0;
    }

  private:
    int stylus_;
    std::unique_ptr<StylusSource> inner_;
};

// Plays one stylus's readings, one per frame, then holds the last.
class ReplaySource : public StylusSource {
  public:
    explicit ReplaySource(std::vector<StylusPose> readings) : readings_(std::move(readings)) {}
    void fill(const double[6], StylusPose& pose) override {
        if (next_ < readings_.size()) {
            pose = readings_[next_++];
        }
    }

  private:
    std::vector<StylusPose> readings_;
    size_t next_ = 0;
};

std::string where(const std::string& path, long line) {
    return path + ":" + std::to_string(line) + ": ";
}

// Parses one reading line into its stylus number and pose; false with the fault in `fault`.
bool parseReading(const char* text, int& stylus, StylusPose& pose, std::string& fault) {
    double v[kNumbersPerLine];
    int count = 0;
    const char* at = text;
    while (true) {
        while (*at == ' ' || *at == '\t' || *at == '\r') {
            ++at;
        }
        if (*at == '\0') {
            break;
        }
        char* end = nullptr;
        const double x = std::strtod(at, &end);
        const char* tokenEnd = at;
        while (*tokenEnd != '\0' && *tokenEnd != ' ' && *tokenEnd != '\t' && *tokenEnd != '\r') {
            ++tokenEnd;
        }
        if (end != tokenEnd) {
            fault = "\"" + std::string(at, tokenEnd) + "\" is not a number";
            return false;
        }
        if (!std::isfinite(x)) {
            fault = "number " + std::to_string(count + 1) + " is not finite";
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
        fault = "format version \"" + trimmed.substr(prefix.size()) +
                "\" is not one this program reads (it reads " + std::to_string(kRecordingVersion) +
                ")";
    } else {
        fault = "not a stylus recording (the first line must be \"" + expected + "\")";
    }
    return false;
}

} // namespace

bool startRecording(const std::string& path, const char* const names[2], std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        error = path + ": cannot be written: " + std::strerror(errno);
        return false;
    }
    if (std::fprintf(f, "%s %d\n", kRecordingFormat, kRecordingVersion) < 0) {
        error = path + ": cannot be written: " + std::strerror(errno);
        std::fclose(f);
        return false;
    }
    recorder.file = f;
    recorder.path = path;
    recorder.failed = false;
    for (int stylus = 1; stylus <= 2; ++stylus) {
        for (const std::string& name : attachedDevices()) {
            if (name == names[stylus - 1]) {
                std::unique_ptr<StylusSource> inner = takeStylusSource(name.c_str());
                setStylusSource(name.c_str(),
                                std::make_unique<RecordingSource>(stylus, std::move(inner)));
            }
        }
    }
    return true;
}

bool finishRecording(std::string& error) {
    if (recorder.file == nullptr) {
        return true;
    }
    // The reason is the one of the call that failed; an earlier failed write left it in
    // recorder.failed only, so then the reason is the stream's own state.
    int reason = 0;
    if (std::fflush(recorder.file) != 0) {
        reason = errno;
    }
    if (std::fclose(recorder.file) != 0 && reason == 0) {
        reason = errno;
    }
    recorder.file = nullptr;
    if (recorder.failed || reason != 0) {
        error = recorder.path + ": writing the recording failed" +
                (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string());
        return false;
    }
    return true;
}

bool readRecording(const std::string& path, Recording& recording, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) {
        error = path + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    recording = Recording{};
    char* buffer = nullptr;
    size_t capacity = 0;
    long lineNumber = 0;
    bool ok = true;
    errno = 0;
    ssize_t length;
    while (ok && (length = getline(&buffer, &capacity, f)) >= 0) {
        ++lineNumber;
        if (length > 0 && buffer[length - 1] == '\n') {
            buffer[length - 1] = '\0';
        }
        std::string fault;
        if (lineNumber == 1) {
            ok = checkHeader(buffer, fault);
        } else {
            int stylus = 0;
            StylusPose pose;
            ok = parseReading(buffer, stylus, pose, fault);
            if (ok) {
                recording.styluses[stylus - 1].push_back(pose);
            }
        }
        if (!ok) {
            error = where(path, lineNumber) + fault;
        }
    }
    if (ok && std::ferror(f)) {
        error = path + ": cannot be read: " + std::strerror(errno);
        ok = false;
    } else if (ok && lineNumber == 0) {
        std::string fault;
        checkHeader("", fault);
        error = where(path, 1) + fault;
        ok = false;
    }
    std::free(buffer);
    std::fclose(f);
    return ok;
}

int attachReplay(const Recording& recording, const char* const names[2]) {
    int attached = 0;
    for (int i = 0; i < 2; ++i) {
        if (!recording.styluses[i].empty()) {
            attachDevice(names[i]);
            setStylusSource(names[i], std::make_unique<ReplaySource>(recording.styluses[i]));
            ++attached;
        }
    }
    return attached;
}

} // namespace tolvane::devsim
