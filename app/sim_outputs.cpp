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
#include "files/file_identity.hpp"
#include "files/stream_file.hpp"
#include "haptics/stylus_sim/simulation.hpp"
#include "haptics/stylus_sim/stylus_recording.hpp"

namespace tolvane {

namespace {

// The executable that the messages name.
const char* programName = "tolvane-sim";

// Waits for a stalled reader of an output, ended by a quit signal.
files::StreamWait waitForReader(int fd, int milliseconds) {
    // A quit signal leaves the switch by its break, so the Stopped below also answers for a value
    // that none of the cases name.
    switch (waitWritable(fd, milliseconds)) {
    case WriteWait::Ready:
        return files::StreamWait::Ready;
    case WriteWait::TimedOut:
        return files::StreamWait::TimedOut;
    case WriteWait::Signalled:
        break;
    }
    return files::StreamWait::Stopped;
}

// The first failure of an output: one line, and status 1 at the end.
void outputFailed(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "%s: %s: writing failed: %s\n", programName, path.c_str(), reason.c_str());
    failExit();
}

// Defined ahead of the three files because their constructors take it: within one source file,
// such objects are initialised in the order they are defined.
const files::StreamHooks kOutputHooks{waitForReader, outputFailed, kReaderStallMilliseconds,
                                      "its reader took nothing for 2 s"};

files::StreamFile recordFile(kOutputHooks), anglesFile(kOutputHooks), callLogFile(kOutputHooks);
// Holds the defaults, which mean no limit, until watchFrames replaces them.
RunLimits limits;
long framesDrawn = 0;

// Writes the recorded library calls, in chunks of whole lines. Runs as the process ends, after
// the viewer's own exit handler has shut the devices down, so the shutdown's calls are in it.
void writeCallLog() {
    // The size is tested only after a whole line and its newline are in, so a chunk may run past
    // 65,536 bytes but is never cut inside a line. What is left after the loop goes out in the
    // last write.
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

// The recording is stopped before its file is closed, because the callback given to startRecording
// writes straight into recordFile.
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
    // The second test keeps the file at N lines even if more frames are drawn after the limit:
    // with a limit of 3, a fourth frame is counted but writes nothing.
    if (anglesFile.isOpen() && (limits.frames < 0 || framesDrawn <= limits.frames)) {
        char line[512];
        // n is the length so far and each call appends at that offset. The longest line fits
        // easily: 20 characters for the number, 14 angles of at most 17 with their space, and a
        // newline make 259 of the 512 bytes.
        int n = std::snprintf(line, sizeof line, "%ld", framesDrawn);
        for (const JointAngles* a : {&scene.arm1Angles, &scene.arm2Angles}) {
            for (int j = 0; j < 7; ++j) {
                n += std::snprintf(line + n, sizeof line - size_t(n), " %.9g", double((*a)[j]));
            }
        }
        n += std::snprintf(line + n, sizeof line - size_t(n), "\n");
        anglesFile.write(line, size_t(n));
    }
    // A negative limit drops out of its half of the test, and whichever limit is reached first
    // ends the run. The angle line is already written by then, so the last frame is in the file.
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
        files::StreamFile& file;
    };
    const Named outputs[] = {{"--record", paths.record, recordFile},
                             {"--angles", paths.angles, anglesFile},
                             {"--call-log", paths.callLog, callLogFile}};
    // All identities are taken before any file is opened, so the clash checks below compare the
    // names as they stood at start-up. Empty paths are identified too, but the checks skip them.
    files::FileIdentity ids[3];
    for (int i = 0; i < 3; ++i) {
        ids[i] = files::identify(outputs[i].path);
    }
    std::vector<files::FileIdentity> inputs;
    for (const std::string& r : replayed) {
        inputs.push_back(files::identify(r));
    }
    for (int i = 0; i < 3; ++i) {
        if (outputs[i].path.empty()) {
            continue;
        }
        for (const files::FileIdentity& input : inputs) {
            if (files::sameFile(ids[i], input)) {
                std::fprintf(stderr, "%s: %s names the replayed file (%s)\n", programName,
                             outputs[i].option, outputs[i].path.c_str());
                return 2;
            }
        }
        // Starting at i + 1 compares each pair once: 0 with 1 and 2, then 1 with 2.
        for (int j = i + 1; j < 3; ++j) {
            if (!outputs[j].path.empty() && files::sameFile(ids[i], ids[j])) {
                std::fprintf(stderr, "%s: %s and %s name one file (%s, %s)\n", programName,
                             outputs[i].option, outputs[j].option, outputs[i].path.c_str(),
                             outputs[j].path.c_str());
                return 2;
            }
        }
    }
    for (int i = 0; i < 3; ++i) {
        const Named& o = outputs[i];
        std::string reason;
        if (!o.path.empty() && !o.file.open(o.path, ids[i].createAt, reason)) {
            std::fprintf(stderr, "%s: %s: cannot be written: %s\n", programName, o.path.c_str(),
                         reason.c_str());
            for (const Named& opened : outputs) {
                opened.file.abandon();
            }
            return 2;
        }
    }
    // A pass of its own, reached only when no open was refused: a failure on the third file
    // returns before this step touches the first two.
    for (const Named& o : outputs) {
        o.file.empty();
    }
    // Exit handlers run in reverse order of registration, so this one, registered before the
    // viewer installs its own, runs after it.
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
    // Only the pointer is kept, so the string must outlive every message, including those printed
    // during exit.
    programName = name;
}

void watchFrames(const RunLimits& runLimits) {
    // Set before the observer is installed, since onFrameDrawn reads the limits at its first call.
    limits = runLimits;
    setFrameObserver(onFrameDrawn);
}

} // namespace tolvane
