// SPDX-License-Identifier: Apache-2.0
// Demonstration viewer with simulated styluses: before the viewer starts, "Default PHANToM"
// and "PHANToM2" are attached with a stylus source each, and everything else is the ordinary
// viewer. The default source moves both styluses along fixed smooth paths inside their
// workspaces, pressing their buttons now and then; live game controllers and joysticks, a 3-D
// mouse through spacenavd, or a recorded session, can take its place, one source or two.
// `tolvane-sim --help` lists the options; the ones it knows are taken out of the command line
// before GLUT sees it.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/scene_state.hpp"
#include "app/sim_outputs.hpp"
#include "app/viewer.hpp"
#include "haptics/haptic_session.hpp"
#include "haptics/stylus_sim/simulation.hpp"
#include "haptics/stylus_sim/stylus_recording.hpp"
#include "haptics/stylus_sim/stylus_sources.hpp"

namespace {

const char* const kDeviceNames[2] = {tolvane::kDevice1Name, tolvane::kDevice2Name};

// What the command line asks for.
struct Settings {
    tolvane::RunLimits limits; // --frames, --seconds
    std::string styluses = "scripted";
    tolvane::OutputPaths outputs; // --record, --angles, --call-log
};

Settings settings;
// The recordings that the replay sources play, for the outputs' clash check.
std::vector<std::string> replayed;

// --- command line -------------------------------------------------------------------------

// One option: its name, its value's name (nullptr: none), its line of help, and what it does
// with its value; a false result rejects the value.
struct Option {
    const char* name;
    const char* value;
    const char* help;
    bool (*apply)(const char* value);
};

// A whole number from 0 to the largest long, in decimal digits.
bool wholeNumber(const char* text, long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && errno == 0 && out >= 0;
}

const Option kOptions[] = {
    {"--track", nullptr, "continuous tracking is on from the start, as if chosen from the menu",
     [](const char*) {
         tolvane::scene.continuousTracking = 1;
         return true;
     }},
    {"--frames", "N", "quit through the exit path after N drawn frames",
     [](const char* v) { return wholeNumber(v, settings.limits.frames); }},
    {"--seconds", "S", "quit through the exit path after S seconds (checked at every frame)",
     [](const char* v) {
         char* end = nullptr;
         errno = 0;
         settings.limits.seconds = std::strtod(v, &end);
         return end != v && *end == '\0' && errno == 0 && std::isfinite(settings.limits.seconds) &&
                settings.limits.seconds >= 0;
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
         settings.outputs.record = v;
         return true;
     }},
    {"--angles", "FILE", "write both arms' joint angles at every drawn frame to FILE",
     [](const char* v) {
         settings.outputs.angles = v;
         return true;
     }},
    {"--call-log", "FILE",
     "write every device-library call to FILE, one a line, as the process ends",
     [](const char* v) {
         settings.outputs.callLog = v;
         return true;
     }},
    {"--help", nullptr, "print these options and exit", nullptr},
};

void printHelp(std::FILE* to) {
    std::fprintf(to, "usage: tolvane-sim [option...] [GLUT option...]\n");
    for (const Option& o : kOptions) {
        const std::string left = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
        std::fprintf(to, "  %-26s %s\n", left.c_str(), o.help);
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
        if (found == nullptr && std::strncmp(argv[i], "--", 2) == 0) {
            // GLUT's own options begin with one dash: this is a mistyped option of ours.
            std::fprintf(stderr, "tolvane-sim: unknown option %s\n", argv[i]);
            printHelp(stderr);
            return 2;
        }
        if (found == nullptr) {
            argv[kept++] = argv[i];
            continue;
        }
        if (found->apply == nullptr) {
            printHelp(stdout);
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

// Attaches the styluses that --styluses names. Returns -1 to go on, or the exit code.
int attachStyluses() {
    const tolvane::devsim::SourcesOutcome outcome =
        tolvane::devsim::attachStylusSources(settings.styluses, kDeviceNames);
    replayed = outcome.replayed;
    for (const std::string& line : outcome.lines) {
        std::fprintf(stderr, "tolvane-sim: %s\n", line.c_str());
    }
    return outcome.refused ? 2 : -1;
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
        code = tolvane::openOutputs(settings.outputs, replayed, kDeviceNames);
    }
    if (code < 0 && settings.limits.frames == 0) {
        // No frame to draw: done before the window opens, the outputs closed on the way out.
        std::fprintf(stderr, "tolvane-sim: 0 frames\n");
        code = 0;
    }
    if (code >= 0) {
        return code;
    }
    tolvane::watchFrames(settings.limits);
    return tolvane::runViewer(argc, argv);
}
