// Demonstration viewer with two simulated styluses: before the viewer starts, "Default PHANToM"
// and "PHANToM2" are attached and move along fixed smooth paths inside their workspaces,
// pressing their buttons now and then. Everything else is the ordinary viewer.
//
// Options for long and checked runs (removed before GLUT sees the command line):
//   --track        continuous tracking is on from the start, as if chosen from the menu
//   --frames N     after N frames the viewer quits through its exit path, as the Quit entry does
//   --seconds S    the same after S seconds
//   --call-log F   records every device-library call and writes the record to file F, one call
//                  a line, as the process ends (by any way out that runs the exit handlers)
// On quitting this way it reports the frames drawn on standard error.
#include <GL/glut.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/scene_state.hpp"
#include "app/viewer.hpp"
#include "haptics/device_api/simulation.hpp"
#include "haptics/haptic_session.hpp"

namespace {

long frameLimit = -1;       // quit after this many frames; -1: no limit
double secondsLimit = -1.0; // quit after this many seconds; negative: no limit
long framesDrawn = -1;      // stylus 1 moves once per frame, and once at start-up
bool quitting = false;
const char* callLogPath = nullptr; // --call-log: where the recorded calls go at exit

// Runs from the GLUT main loop, outside any frame.
void quitViewer(int) {
    std::fprintf(stderr, "tolvane-sim: %ld frames\n", framesDrawn);
    tolvane::exitViewer();
}

// Counts the frames through stylus 1's script and asks to quit once a limit is reached.
void countFrame(double seconds) {
    ++framesDrawn;
    const bool done = (frameLimit >= 0 && framesDrawn >= frameLimit) ||
                      (secondsLimit >= 0 && seconds >= secondsLimit);
    if (done && !quitting) {
        quitting = true;
        glutTimerFunc(0, quitViewer, 0);
    }
}

// Takes the options above out of argv; false on a malformed one.
bool takeOptions(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--track") == 0) {
            tolvane::scene.continuousTracking = 1;
        } else if (std::strcmp(argv[i], "--frames") == 0 && hasValue) {
            frameLimit = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--seconds") == 0 && hasValue) {
            secondsLimit = std::strtod(argv[++i], nullptr);
        } else if (std::strcmp(argv[i], "--call-log") == 0 && hasValue) {
            callLogPath = argv[++i];
        } else if (std::strcmp(argv[i], "--frames") == 0 ||
                   std::strcmp(argv[i], "--seconds") == 0 ||
                   std::strcmp(argv[i], "--call-log") == 0) {
            return false; // the value is missing
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    argv[argc] = nullptr;
    return true;
}

// Writes the recorded library calls to the --call-log file. Registered before the viewer starts,
// so it runs after the viewer's own exit handler has shut the devices down.
void writeCallLog() {
    std::FILE* log = std::fopen(callLogPath, "w");
    if (log == nullptr) {
        std::perror(callLogPath);
        return;
    }
    for (const std::string& call : tolvane::devsim::recordedCalls()) {
        std::fprintf(log, "%s\n", call.c_str());
    }
    std::fclose(log);
}

// A rotation by `angle` radians about the unit axis (ax, ay, az), OpenGL element order.
void axisRotation(double angle, double ax, double ay, double az, double m[16]) {
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    const double r[3][3] = {{t * ax * ax + c, t * ax * ay - s * az, t * ax * az + s * ay},
                            {t * ax * ay + s * az, t * ay * ay + c, t * ay * az - s * ax},
                            {t * ax * az - s * ay, t * ay * az + s * ax, t * az * az + c}};
    for (int i = 0; i < 16; ++i) {
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
    }
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            m[4 * col + row] = r[row][col];
        }
    }
}

// Whether `t` falls in [from, to) of a repeating cycle of `period` seconds.
bool inWindow(double t, double period, double from, double to) {
    const double phase = std::fmod(t, period);
    return phase >= from && phase < to;
}

// Stylus 1: a slow Lissajous loop around the workspace centre (mm), a gentle wrist roll, and
// button 1 held for two seconds of every six.
void stylus1(double t, tolvane::devsim::StylusPose& pose) {
    countFrame(t);
    pose.position[0] = 60.0 * std::sin(0.5 * t);
    pose.position[1] = 40.0 * std::sin(0.7 * t + 0.5);
    pose.position[2] = 50.0 * std::sin(0.3 * t + 1.0);
    axisRotation(0.4 * std::sin(0.4 * t), 0.0, 0.0, 1.0, pose.rotation);
    pose.button1 = inWindow(t, 6.0, 3.0, 5.0);
    pose.button2 = false;
}

// Stylus 2: another loop, a slow tilt, and button 2 held for one and a half seconds of every
// five.
void stylus2(double t, tolvane::devsim::StylusPose& pose) {
    pose.position[0] = 50.0 * std::cos(0.4 * t);
    pose.position[1] = 45.0 * std::sin(0.6 * t);
    pose.position[2] = 55.0 * std::cos(0.35 * t + 0.3);
    axisRotation(0.3 * std::sin(0.5 * t), 1.0, 0.0, 0.0, pose.rotation);
    pose.button1 = false;
    pose.button2 = inWindow(t, 5.0, 1.0, 2.5);
}

} // namespace

int main(int argc, char** argv) {
    if (!takeOptions(argc, argv)) {
        std::fprintf(stderr,
                     "usage: tolvane-sim [--track] [--frames N] [--seconds S] [--call-log F]\n");
        return 2;
    }
    tolvane::devsim::attachDevice(tolvane::kDevice1Name);
    tolvane::devsim::attachDevice(tolvane::kDevice2Name);
    tolvane::devsim::setStylusScript(tolvane::kDevice1Name, stylus1);
    tolvane::devsim::setStylusScript(tolvane::kDevice2Name, stylus2);
    if (callLogPath != nullptr) {
        tolvane::devsim::recordCalls(true);
        std::atexit(writeCallLog);
    }
    return tolvane::runViewer(argc, argv);
}
