// SPDX-License-Identifier: Apache-2.0
// Output files of the demonstration viewer, written in whole lines with every write checked, and
// the frame observer that logs the angles and ends the run at its limits.
#include "app/sim_outputs.hpp"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/frame_loop.hpp"
#include "app/scene_state.hpp"
#include "app/viewer.hpp"
#include "haptics/stylus_sim/simulation.hpp"
#include "haptics/stylus_sim/stylus_recording.hpp"

namespace tolvane {

namespace {

// The executable that the messages name.
const char* programName = "tolvane-sim";

// One output file. Text is written in whole lines only: a write that fails part-way is taken
// back to the last whole line where the file allows (a regular file), so what it holds still
// reads line by line. After the first failure it is written no further.
class OutputFile {
  public:
    // Opens `path` for writing, leaving what it holds until empty() (so that a refusal of a
    // later output leaves it as it was); false with the message printed when it cannot be.
    bool open(const std::string& path) {
        path_ = path;
        do {
            fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        } while (fd_ < 0 && errno == EINTR);
        created_ = fd_ >= 0;
        while (fd_ < 0 && (errno == EEXIST || errno == EINTR)) {
            fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        }
        if (fd_ < 0) {
            std::fprintf(stderr, "%s: %s: cannot be written: %s\n", programName, path.c_str(),
                         std::strerror(errno));
            return false;
        }
        struct stat st {};
        regular_ = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
        return true;
    }
    // Empties the opened file, once every output has been opened.
    void empty() {
        if (fd_ >= 0 && regular_ && ftruncate(fd_, 0) != 0) {
            fail(errno);
        }
    }
    // Closes the opened file unwritten, and removes it when open() made it.
    void abandon() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
            if (created_) {
                unlink(path_.c_str());
            }
        }
    }
    bool isOpen() const { return fd_ >= 0; }

    // Writes `length` bytes, one or more whole lines, in one go.
    void write(const char* text, size_t length) {
        if (fd_ < 0 || failed_) {
            return;
        }
        size_t done = 0;
        while (done < length) {
            const ssize_t n = ::write(fd_, text + done, length - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                const int reason = n < 0 ? errno : ENOSPC;
                if (done > 0 && regular_) {
                    // Back to the last whole line; should that fail too, it is reported alike.
                    static_cast<void>(ftruncate(fd_, off_t(written_)) == 0);
                }
                fail(reason);
                return;
            }
            done += size_t(n);
        }
        written_ += length;
    }

    // Closes the file; a failed close counts as a failed write.
    void close() {
        if (fd_ < 0) {
            return;
        }
        if (::close(fd_) != 0 && !failed_) {
            fail(errno);
        }
        fd_ = -1;
    }

  private:
    void fail(int reason) {
        failed_ = true;
        std::fprintf(stderr, "%s: %s: writing failed: %s\n", programName, path_.c_str(),
                     std::strerror(reason));
        failExit();
    }

    std::string path_;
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

// The same file as far as the names tell: one device and inode when it exists, otherwise one
// path once the folder's path is resolved.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string resolved;
};

FileIdentity identify(const std::string& path) {
    FileIdentity id;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
    }
    char buffer[PATH_MAX];
    if (realpath(path.c_str(), buffer) != nullptr) {
        id.resolved = buffer;
        return id;
    }
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    id.resolved =
        realpath(folder.c_str(), buffer) != nullptr ? std::string(buffer) + "/" + leaf : path;
    return id;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    return (a.exists && b.exists && a.device == b.device && a.inode == b.inode) ||
           a.resolved == b.resolved;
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

int openOutputs(const OutputPaths& paths, const std::string& replayed, const char* const names[2]) {
    struct Named {
        const char* option;
        const std::string& path;
        OutputFile& file;
    };
    const Named outputs[] = {{"--record", paths.record, recordFile},
                             {"--angles", paths.angles, anglesFile},
                             {"--call-log", paths.callLog, callLogFile}};
    FileIdentity ids[3];
    for (int i = 0; i < 3; ++i) {
        ids[i] = identify(outputs[i].path);
    }
    const FileIdentity input = replayed.empty() ? FileIdentity{} : identify(replayed);
    for (int i = 0; i < 3; ++i) {
        if (outputs[i].path.empty()) {
            continue;
        }
        if (!replayed.empty() && sameFile(ids[i], input)) {
            std::fprintf(stderr, "%s: %s names the replayed file (%s)\n", programName,
                         outputs[i].option, outputs[i].path.c_str());
            return 2;
        }
        for (int j = i + 1; j < 3; ++j) {
            if (!outputs[j].path.empty() && sameFile(ids[i], ids[j])) {
                std::fprintf(stderr, "%s: %s and %s name one file (%s, %s)\n", programName,
                             outputs[i].option, outputs[j].option, outputs[i].path.c_str(),
                             outputs[j].path.c_str());
                return 2;
            }
        }
    }
    for (const Named& o : outputs) {
        if (!o.path.empty() && !o.file.open(o.path)) {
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
