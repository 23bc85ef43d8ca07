// SPDX-License-Identifier: Apache-2.0
// Demonstration viewer with simulated styluses: before the viewer starts, "Default PHANToM"
// and "PHANToM2" are attached with a stylus source each, and everything else is the ordinary
// viewer. The default source moves both styluses along fixed smooth paths inside their
// workspaces, pressing their buttons now and then; live game controllers and joysticks, a 3-D
// mouse through spacenavd, or a recorded session, can take its place, one source or two.
// `tolvane-sim --help` lists the options; the ones it knows are taken out of the command line
// before GLUT sees it.
#include <GL/glut.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/scene_state.hpp"
#include "app/viewer.hpp"
#include "haptics/haptic_session.hpp"
#include "haptics/stylus_sim/simulation.hpp"
#include "haptics/stylus_sim/stylus_recording.hpp"
#include "haptics/stylus_sim/stylus_sources.hpp"

namespace {

const char* const kDeviceNames[2] = {tolvane::kDevice1Name, tolvane::kDevice2Name};

// What the command line asks for.
struct Settings {
    long frameLimit = -1;       // quit after this many frames; -1: no limit
    double secondsLimit = -1.0; // quit after this many seconds; negative: no limit
    std::string styluses = "scripted";
    std::string recordPath;
    std::string anglesPath;
    std::string callLogPath;
};

Settings settings;
long framesDrawn = -1; // stylus 1 fills once per frame, and once at start-up
bool quitting = false;
std::FILE* anglesFile = nullptr;

// Runs from the GLUT main loop, outside any frame.
void quitViewer(int) {
    std::fprintf(stderr, "tolvane-sim: %ld frames\n", framesDrawn);
    tolvane::exitViewer();
}

// Counts a frame of stylus 1, logs the arms' angles and asks to quit once a limit is reached.
void countFrame() {
    ++framesDrawn;
    if (anglesFile != nullptr) {
        std::fprintf(anglesFile, "%ld", framesDrawn);
        for (const tolvane::JointAngles* a :
             {&tolvane::scene.arm1Angles, &tolvane::scene.arm2Angles}) {
            for (int j = 0; j < 7; ++j) {
                std::fprintf(anglesFile, " %.9g", double((*a)[j]));
            }
        }
        std::fputc('\n', anglesFile);
    }
    const double seconds = tolvane::devsim::clockSeconds();
    const bool done = (settings.frameLimit >= 0 && framesDrawn >= settings.frameLimit) ||
                      (settings.secondsLimit >= 0 && seconds >= settings.secondsLimit);
    if (done && !quitting) {
        quitting = true;
        glutTimerFunc(0, quitViewer, 0);
    }
}

// Stylus 1's source, with every frame counted.
class CountingSource : public tolvane::StylusSource {
  public:
    explicit CountingSource(std::unique_ptr<tolvane::StylusSource> inner)
        : inner_(std::move(inner)) {}
    void fill(const double workspace[6], tolvane::StylusPose& pose) override {
        if (inner_ != nullptr) {
            inner_->fill(workspace, pose);
        }
        countFrame();
    }

  private:
    std::unique_ptr<tolvane::StylusSource> inner_;
};

// --- command line -------------------------------------------------------------------------

// One option: its name, its value's name (nullptr: none), its line of help, and what it does
// with its value; a false result rejects the value.
struct Option {
    const char* name;
    const char* value;
    const char* help;
    bool (*apply)(const char* value);
};

bool wholeNumber(const char* text, long& out) {
    char* end = nullptr;
    out = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && out >= 0;
}

const Option kOptions[] = {
    {"--track", nullptr, "continuous tracking is on from the start, as if chosen from the menu",
     [](const char*) {
         tolvane::scene.continuousTracking = 1;
         return true;
     }},
    {"--frames", "N", "quit through the exit path after N frames of stylus 1",
     [](const char* v) { return wholeNumber(v, settings.frameLimit); }},
    {"--seconds", "S", "quit through the exit path after S seconds (checked at stylus 1's frames)",
     [](const char* v) {
         char* end = nullptr;
         settings.secondsLimit = std::strtod(v, &end);
         return end != v && *end == '\0' && settings.secondsLimit >= 0;
     }},
    {"--styluses", "SOURCE[,SOURCE]",
     "where stylus 1, then stylus 2 come from: scripted (default), controllers, spacemouse, "
     "replay:FILE",
     [](const char* v) {
         settings.styluses = v;
         return true;
     }},
    {"--record", "FILE", "write every stylus reading to FILE, for --styluses replay:FILE",
     [](const char* v) {
         settings.recordPath = v;
         return true;
     }},
    {"--angles", "FILE", "write both arms' joint angles at every frame of stylus 1 to FILE",
     [](const char* v) {
         settings.anglesPath = v;
         return true;
     }},
    {"--call-log", "FILE",
     "write every device-library call to FILE, one a line, as the process ends",
     [](const char* v) {
         settings.callLogPath = v;
         return true;
     }},
    {"--help", nullptr, "print these options and exit", nullptr},
};

void printHelp() {
    std::printf("usage: tolvane-sim [option...] [GLUT option...]\n");
    for (const Option& o : kOptions) {
        const std::string left = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
        std::printf("  %-26s %s\n", left.c_str(), o.help);
    }
}

// Takes the options above out of argv. Returns -1 to go on, or the exit code.
int takeOptions(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const Option* found = nullptr;
        for (const Option& o : kOptions) {
            found = std::strcmp(argv[i], o.name) == 0 ? &o : found;
        }
        if (found == nullptr) {
            argv[kept++] = argv[i];
            continue;
        }
        if (found->apply == nullptr) {
            printHelp();
            return 0;
        }
        const char* value = nullptr;
        if (found->value != nullptr) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tolvane-sim: %s needs a value (%s); see --help\n",
                             found->name, found->value);
                return 2;
            }
            value = argv[++i];
        }
        if (!found->apply(value)) {
            std::fprintf(stderr, "tolvane-sim: %s %s: not a valid %s; see --help\n", found->name,
                         value, found->value);
            return 2;
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return -1;
}

// --- stylus sources -------------------------------------------------------------------------

// Writes the recorded library calls to the --call-log file. Registered before the viewer starts,
// so it runs after the viewer's own exit handler has shut the devices down.
void writeCallLog() {
    std::FILE* log = std::fopen(settings.callLogPath.c_str(), "w");
    if (log == nullptr) {
        std::perror(settings.callLogPath.c_str());
        return;
    }
    for (const std::string& call : tolvane::devsim::recordedCalls()) {
        std::fprintf(log, "%s\n", call.c_str());
    }
    std::fclose(log);
}

void finishRecordingAtExit() {
    std::string error;
    if (!tolvane::devsim::finishRecording(error)) {
        std::fprintf(stderr, "tolvane-sim: %s\n", error.c_str());
    }
    if (anglesFile != nullptr) {
        std::fclose(anglesFile);
        anglesFile = nullptr;
    }
}

// Attaches the styluses that --styluses names. Returns -1 to go on, or the exit code.
int attachStyluses() {
    const tolvane::devsim::SourcesOutcome outcome =
        tolvane::devsim::attachStylusSources(settings.styluses, kDeviceNames);
    for (const std::string& line : outcome.lines) {
        std::fprintf(stderr, "tolvane-sim: %s\n", line.c_str());
    }
    return outcome.refused ? 2 : -1;
}

// Opens the output files that the options name. Returns -1 to go on, or the exit code.
int openOutputs() {
    namespace sim = tolvane::devsim;
    std::atexit(finishRecordingAtExit);
    if (!settings.callLogPath.empty()) {
        sim::recordCalls(true);
        std::atexit(writeCallLog);
    }
    if (!settings.anglesPath.empty()) {
        anglesFile = std::fopen(settings.anglesPath.c_str(), "w");
        if (anglesFile == nullptr) {
            std::fprintf(stderr, "tolvane-sim: %s: cannot be written: %s\n",
                         settings.anglesPath.c_str(), std::strerror(errno));
            return 2;
        }
    }
    if (!settings.recordPath.empty()) {
        std::string error;
        if (!sim::startRecording(settings.recordPath, kDeviceNames, error)) {
            std::fprintf(stderr, "tolvane-sim: %s\n", error.c_str());
            return 2;
        }
    }
    for (const std::string& name : sim::attachedDevices()) {
        if (name == kDeviceNames[0]) {
            sim::setStylusSource(kDeviceNames[0], std::make_unique<CountingSource>(
                                                      sim::takeStylusSource(kDeviceNames[0])));
        }
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    tolvane::prepareProcess();
    tolvane::devsim::clockSeconds(); // --seconds counts from here
    int code = takeOptions(argc, argv);
    if (code < 0) {
        code = attachStyluses();
    }
    if (code < 0) {
        code = openOutputs();
    }
    if (code >= 0) {
        return code;
    }
    return tolvane::runViewer(argc, argv);
}
