// SPDX-License-Identifier: Apache-2.0
// Output files of the demonstration viewer, written in whole lines with every write checked, and
// the frame observer that logs the angles and ends the run at its limits.
#include "app/sim_outputs.hpp"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/exit_path.hpp"
#include "app/frame_loop.hpp"
#include "app/scene_state.hpp"
#include "app/viewer.hpp"
#include "haptics/stylus_sim/file_identity.hpp"
#include "haptics/stylus_sim/simulation.hpp"
#include "haptics/stylus_sim/stylus_recording.hpp"

namespace tolvane {

namespace {

// The executable that the messages name.
const char* programName = "tolvane-sim";

using Clock = std::chrono::steady_clock;

// The longest run of whole lines at the start of `text` (`length` bytes) that is at most
// PIPE_BUF bytes long; a first line longer than that whole. Kept out of line: inlined where a
// short line is written from a small array, GCC takes the search past PIPE_BUF, a branch that
// such a line never reaches, for a read beyond the array.
[[gnu::noinline]] size_t wholeLinesForAPipe(const char* text, size_t length) {
    if (length <= PIPE_BUF) {
        return length;
    }
    size_t end = PIPE_BUF;
    while (end > 0 && text[end - 1] != '\n') {
        --end;
    }
    if (end > 0) {
        return end;
    }
    end = PIPE_BUF + 1;
    while (end < length && text[end - 1] != '\n') {
        ++end;
    }
    return end;
}

// One output file. Text is written in whole lines only: a write that fails part-way is taken
// back to the last whole line where the file allows (a regular file), and a pipe or FIFO is
// given whole lines of at most PIPE_BUF bytes at a time, which it takes whole or not at all, so
// what the file holds still reads line by line. After the first failure it is written no further.
class OutputFile {
  public:
    // Opens `path` for writing without waiting for a reader, leaving what it holds until empty()
    // (so that a refusal of a later output leaves it as it was); false with the message printed
    // when it cannot be. A file that does not exist is made at `createAt`: `path`, or the file a
    // symbolic link at `path` leads to.
    bool open(const std::string& path, const std::string& createAt) {
        path_ = path;
        createdAt_ = createAt;
        const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        do {
            fd_ = ::open(createAt.c_str(), flags | O_CREAT | O_EXCL, 0666);
        } while (fd_ < 0 && errno == EINTR);
        created_ = fd_ >= 0;
        while (fd_ < 0 && (errno == EEXIST || errno == EINTR)) {
            fd_ = ::open(path.c_str(), flags);
        }
        struct stat st {};
        if (fd_ < 0) {
            const int reason = errno;
            const bool fifo = stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
            std::fprintf(stderr, "%s: %s: cannot be written: %s\n", programName, path.c_str(),
                         reason == ENXIO && fifo ? "a FIFO with no reader" : std::strerror(reason));
            return false;
        }
        regular_ = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
        return true;
    }
    // Empties the opened file, once every output has been opened.
    void empty() {
        if (fd_ >= 0 && regular_ && ftruncate(fd_, 0) != 0) {
            fail(std::strerror(errno));
        }
    }
    // Closes the opened file unwritten, and removes it when open() made it.
    void abandon() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
            if (created_) {
                unlink(createdAt_.c_str());
            }
        }
    }
    bool isOpen() const { return fd_ >= 0; }

    // Writes `length` bytes, one or more whole lines.
    void write(const char* text, size_t length) {
        if (fd_ < 0 || failed_) {
            return;
        }
        size_t done = 0;
        Clock::time_point lastProgress = Clock::now();
        while (done < length) {
            const size_t piece =
                regular_ ? length - done : wholeLinesForAPipe(text + done, length - done);
            const ssize_t n = ::write(fd_, text + done, piece);
            if (n > 0) {
                done += size_t(n);
                lastProgress = Clock::now();
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && errno == EAGAIN) {
                const WriteWait wait = waitForReader(lastProgress);
                if (wait == WriteWait::Ready) {
                    continue;
                }
                failed_ = true; // what the reader has taken ends with a whole line
                if (wait == WriteWait::TimedOut) {
                    fail("its reader took nothing for 2 s");
                }
                return; // a quit signal: the exit path is taken next
            }
            const int reason = n < 0 ? errno : ENOSPC;
            if (done > 0 && regular_) {
                // Back to the last whole line; should that fail too, it is reported alike.
                size_t whole = done;
                while (whole > 0 && text[whole - 1] != '\n') {
                    --whole;
                }
                static_cast<void>(ftruncate(fd_, off_t(written_ + whole)) == 0);
            }
            fail(std::strerror(reason));
            return;
        }
        written_ += length;
    }

    // Closes the file; a failed close counts as a failed write.
    void close() {
        if (fd_ < 0) {
            return;
        }
        if (::close(fd_) != 0 && !failed_) {
            fail(std::strerror(errno));
        }
        fd_ = -1;
    }

  private:
    // Waits until the reader takes more, what is left of kReaderStallMilliseconds since the
    // last progress at most.
    WriteWait waitForReader(Clock::time_point lastProgress) const {
        const long long waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastProgress)
                .count();
        const long long left = kReaderStallMilliseconds - waited;
        return left > 0 ? waitWritable(fd_, int(left)) : WriteWait::TimedOut;
    }

    void fail(const char* reason) {
        failed_ = true;
        std::fprintf(stderr, "%s: %s: writing failed: %s\n", programName, path_.c_str(), reason);
        failExit();
    }

    std::string path_;
    std::string createdAt_; // where open() made the file, when it did
    int fd_ = -1;
    bool created_ = false; // open() made the file
    bool regular_ = false;
    bool failed_ = false;
    unsigned long long written_ = 0; // bytes of whole lines in the file
};

OutputFile recordFile, anglesFile, callLogFile;
RunLimits limits;
long framesDrawn = 0;

// Writes the recorded library calls, in chunks of whole lines. Runs as the process ends, after
// the viewer's own exit handler has shut the devices down, so the shutdown's calls are in it.
void writeCallLog() {
    std::string chunk;
    for (const std::string& call : devsim::recordedCalls()) {
        chunk += call;
        chunk += '\n';
        if (chunk.size() >= 65536) {
            callLogFile.write(chunk.data(), chunk.size());
            chunk.clear();
        }
    }
    callLogFile.write(chunk.data(), chunk.size());
}

void closeOutputsAtExit() {
    if (callLogFile.isOpen()) {
        writeCallLog();
        callLogFile.close();
    }
    devsim::stopRecording();
    recordFile.close();
    anglesFile.close();
}

void onFrameDrawn() {
    ++framesDrawn;
    if (anglesFile.isOpen() && (limits.frames < 0 || framesDrawn <= limits.frames)) {
        char line[512];
        int n = std::snprintf(line, sizeof line, "%ld", framesDrawn);
        for (const JointAngles* a : {&scene.arm1Angles, &scene.arm2Angles}) {
            for (int j = 0; j < 7; ++j) {
                n += std::snprintf(line + n, sizeof line - size_t(n), " %.9g", double((*a)[j]));
            }
        }
        n += std::snprintf(line + n, sizeof line - size_t(n), "\n");
        anglesFile.write(line, size_t(n));
    }
    const bool done = (limits.frames >= 0 && framesDrawn >= limits.frames) ||
                      (limits.seconds >= 0 && devsim::clockSeconds() >= limits.seconds);
    if (done) {
        std::fprintf(stderr, "%s: %ld frames\n", programName, framesDrawn);
        exitViewer();
    }
}

} // namespace

int openOutputs(const OutputPaths& paths, const std::vector<std::string>& replayed,
                const char* const names[2]) {
    struct Named {
        const char* option;
        const std::string& path;
        OutputFile& file;
    };
    const Named outputs[] = {{"--record", paths.record, recordFile},
                             {"--angles", paths.angles, anglesFile},
                             {"--call-log", paths.callLog, callLogFile}};
    devsim::FileIdentity ids[3];
    for (int i = 0; i < 3; ++i) {
        ids[i] = devsim::identify(outputs[i].path);
    }
    std::vector<devsim::FileIdentity> inputs;
    for (const std::string& r : replayed) {
        inputs.push_back(devsim::identify(r));
    }
    for (int i = 0; i < 3; ++i) {
        if (outputs[i].path.empty()) {
            continue;
        }
        for (const devsim::FileIdentity& input : inputs) {
            if (devsim::sameFile(ids[i], input)) {
                std::fprintf(stderr, "%s: %s names the replayed file (%s)\n", programName,
                             outputs[i].option, outputs[i].path.c_str());
                return 2;
            }
        }
        for (int j = i + 1; j < 3; ++j) {
            if (!outputs[j].path.empty() && devsim::sameFile(ids[i], ids[j])) {
                std::fprintf(stderr, "%s: %s and %s name one file (%s, %s)\n", programName,
                             outputs[i].option, outputs[j].option, outputs[i].path.c_str(),
                             outputs[j].path.c_str());
                return 2;
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        const Named& o = outputs[i];
        if (!o.path.empty() && !o.file.open(o.path, ids[i].createAt)) {
            for (const Named& opened : outputs) {
                opened.file.abandon();
            }
            return 2;
        }
    }
    for (const Named& o : outputs) {
        o.file.empty();
    }
    std::atexit(closeOutputsAtExit);
    if (callLogFile.isOpen()) {
        devsim::recordCalls(true);
    }
    if (recordFile.isOpen()) {
        devsim::startRecording(
            names, [](const char* line, size_t length) { recordFile.write(line, length); });
    }
    return -1;
}

void setOutputsProgram(const char* name) {
    programName = name;
}

void watchFrames(const RunLimits& runLimits) {
    limits = runLimits;
    setFrameObserver(onFrameDrawn);
}

} // namespace tolvane
