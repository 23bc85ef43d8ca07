// SPDX-License-Identifier: Apache-2.0
// The options of the viewers with styluses, one table for both; the ones they know are taken out
// of the command line before GLUT sees it.
#include "app/sim_options.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/scene_state.hpp"
#include "haptics/haptic_session.hpp"
#include "haptics/stylus_sim/simulation.hpp"
#include "haptics/stylus_sim/stylus_sources.hpp"

namespace tolvane {

namespace {

const char* const kDeviceNames[2] = {kDevice1Name, kDevice2Name};

// The settings the options below fill, while takeSimOptions runs.
SimSettings* settings = nullptr;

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
         scene.continuousTracking = 1;
         return true;
     }},
    {"--frames", "N", "quit through the exit path after N drawn frames",
     [](const char* v) { return wholeNumber(v, settings->limits.frames); }},
    {"--seconds", "S", "quit through the exit path after S seconds (checked at every frame)",
     [](const char* v) {
         char* end = nullptr;
         errno = 0;
         double& seconds = settings->limits.seconds;
         seconds = std::strtod(v, &end);
         return end != v && *end == '\0' && errno == 0 && std::isfinite(seconds) && seconds >= 0;
     }},
    {"--styluses", "SOURCE[,SOURCE]",
     "where stylus 1, then stylus 2 come from: scripted (default), controllers, spacemouse, "
     "replay:FILE",
     [](const char* v) {
         settings->styluses = v;
         return true;
     }},
    {"--record", "FILE", "write every stylus reading to FILE, for --styluses replay:FILE",
     [](const char* v) {
         settings->outputs.record = v;
         return true;
     }},
    {"--angles", "FILE", "write both arms' joint angles at every drawn frame to FILE",
     [](const char* v) {
         settings->outputs.angles = v;
         return true;
     }},
    {"--call-log", "FILE",
     "write every device-library call to FILE, one a line, as the process ends",
     [](const char* v) {
         settings->outputs.callLog = v;
         return true;
     }},
    {"--help", nullptr, "print these options and exit", nullptr},
};

// The help of --styluses where no stylus is attached by default.
const char* const kNoDefaultStylusHelp =
    "where stylus 1, then stylus 2 come from: scripted, controllers, spacemouse, replay:FILE "
    "(default: none)";

void printHelp(std::FILE* to, const char* program, bool stylusDefault) {
    std::fprintf(to, "usage: %s [option...] [GLUT option...]\n", program);
    for (const Option& o : kOptions) {
        const std::string left = std::string(o.name) + (o.value ? std::string(" ") + o.value : "");
        const bool noDefault = !stylusDefault && std::strcmp(o.name, "--styluses") == 0;
        std::fprintf(to, "  %-26s %s\n", left.c_str(), noDefault ? kNoDefaultStylusHelp : o.help);
    }
}

} // namespace

int takeSimOptions(int& argc, char** argv, const char* program, SimSettings& into) {
    settings = &into;
    const bool stylusDefault = !into.styluses.empty();
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const Option* found = nullptr;
        for (const Option& o : kOptions) {
            found = std::strcmp(argv[i], o.name) == 0 ? &o : found;
        }
        if (found == nullptr && std::strncmp(argv[i], "--", 2) == 0) {
            // GLUT's own options begin with one dash: this is a mistyped option of ours.
            std::fprintf(stderr, "%s: unknown option %s\n", program, argv[i]);
            printHelp(stderr, program, stylusDefault);
            return 2;
        }
        if (found == nullptr) {
            argv[kept++] = argv[i];
            continue;
        }
        if (found->apply == nullptr) {
            printHelp(stdout, program, stylusDefault);
            return 0;
        }
        const char* value = nullptr;
        if (found->value != nullptr) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s: %s needs a value (%s); see --help\n", program,
                             found->name, found->value);
                return 2;
            }
            value = argv[++i];
        }
        if (!found->apply(value)) {
            std::fprintf(stderr, "%s: %s %s: not a valid %s; see --help\n", program, found->name,
                         value, found->value);
            return 2;
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return -1;
}

int startSimRun(int& argc, char** argv, const char* program, SimSettings& into) {
    devsim::clockSeconds(); // --seconds counts from here
    setOutputsProgram(program);
    int code = takeSimOptions(argc, argv, program, into);
    // The recordings that the replay sources play, for the outputs' clash check.
    std::vector<std::string> replayed;
    if (code < 0 && !into.styluses.empty()) {
        const devsim::SourcesOutcome outcome =
            devsim::attachStylusSources(into.styluses, kDeviceNames);
        replayed = outcome.replayed;
        for (const std::string& line : outcome.lines) {
            std::fprintf(stderr, "%s: %s\n", program, line.c_str());
        }
        code = outcome.refused ? 2 : -1;
    }
    if (code < 0) {
        code = openOutputs(into.outputs, replayed, kDeviceNames);
    }
    if (code < 0 && into.limits.frames == 0) {
        // No frame to draw: done before the window opens, the outputs closed on the way out.
        std::fprintf(stderr, "%s: 0 frames\n", program);
        code = 0;
    }
    if (code < 0) {
        watchFrames(into.limits);
    }
    return code;
}

} // namespace tolvane
