// SPDX-License-Identifier: Apache-2.0
// Live styluses on devices of their own (apart from the simulated styluses of the frame
// benchmarks): two virtual game controllers, or a 3-D mouse through a scripted spacenavd and one
// virtual controller; sticks, a trigger and every motion axis deflected so that every part of
// the mappings runs each frame.
#include "bench/stylus_bench.hpp"

#include <SDL2/SDL.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "haptics/device_api/hd.hpp"
#include "haptics/device_api/hl.hpp"
#include "haptics/stylus_sim/controller_source.hpp"
#include "haptics/stylus_sim/spacemouse_source.hpp"
#include "tests/support/spacenav_daemon.hpp"
#include "tests/support/virtual_pad.hpp"

namespace tolvane::bench {

namespace {

// Attaches the two virtual controllers and opens their devices, once for the process (the
// benchmark case runs several times); empty on success, else what failed.
// Plugs in `count` virtual game controllers with their sticks and left trigger deflected.
void plugInPads(int count) {
    for (int i = 0; i < count; ++i) {
        SDL_Joystick* pad = SDL_JoystickOpen(test::attachVirtualJoystick("benchmark pad"));
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 12000);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -9000);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20000);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 15000);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, 8000);
    }
}

std::string setUpControllers(HlContext contexts[2]) {
    std::string error;
    if (!devsim::startControllerInput(error)) {
        return error;
    }
    plugInPads(2);
    const char* const names[2] = {"benchmark pad 1", "benchmark pad 2"};
    if (devsim::attachControllers(names, 2, error) != 2) {
        return "two controllers did not attach: " + error;
    }
    for (int i = 0; i < 2; ++i) {
        contexts[i] = hlCreateContext(hdInitDevice(names[i]));
    }
    return "";
}

// The scripted daemon of the 3-D mouse benchmark, on a socket in a folder of its own.
std::unique_ptr<test::SpacenavDaemon> daemon;

// Starts the daemon, attaches the 3-D mouse and one virtual controller and opens their devices,
// once for the process; empty on success, else what failed.
std::string setUpSpacemouseAndPad(HlContext contexts[2]) {
    char folder[] = "/tmp/tolvane-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return "no folder for the daemon's socket";
    }
    daemon = std::make_unique<test::SpacenavDaemon>(std::string(folder) + "/spnav.sock");
    if (!daemon->ok()) {
        return "the scripted daemon cannot listen";
    }
    setenv("SPNAV_SOCKET", daemon->path().c_str(), 1);
    const char* const names[2] = {"benchmark 3-D mouse", "benchmark pad 3"};
    std::string error;
    if (!devsim::attachSpacemouse(names[0], error)) {
        return error;
    }
    if (!devsim::startControllerInput(error)) {
        return error;
    }
    plugInPads(1);
    if (devsim::attachControllers(names + 1, 1, error) != 1) {
        return "the controller did not attach: " + error;
    }
    for (int i = 0; i < 2; ++i) {
        contexts[i] = hlCreateContext(hdInitDevice(names[i]));
    }
    return "";
}

// Both devices' frames, as the viewer runs them.
void runFrames(const HlContext contexts[2]) {
    for (int i = 0; i < 2; ++i) {
        hlMakeCurrent(contexts[i]);
        hlBeginFrame(); // the device is read and the stylus moved here
        hlEndFrame();
    }
    hlMakeCurrent(0);
}

} // namespace

namespace {

// The 3-D mouse's and the controller's frames, timed by hand around the frames alone: the
// daemon's write of a motion event before a frame, when it sends one, is the daemon's work (in
// use another process's), not the frame's.
// The 3-D mouse's and the controller's contexts, set up once for the process.
HlContext spacemouseContexts[2] = {0, 0};

// Empty when the 3-D mouse and the controller are set up, else what failed.
const std::string& spacemouseSetUp() {
    static const std::string failure = setUpSpacemouseAndPad(spacemouseContexts);
    return failure;
}

void spacemouseAndPadFrames(benchmark::State& state, bool eventEachFrame) {
    const HlContext* contexts = spacemouseContexts;
    const std::string& failure = spacemouseSetUp();
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    int sign = 1;
    for (auto _ : state) {
        if (eventEachFrame) {
            sign = -sign;
            daemon->motion(200 * sign, 150, -120, 100, -90 * sign, 80);
        }
        const auto start = std::chrono::steady_clock::now();
        runFrames(contexts);
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

} // namespace

void StylusFrameSpacemouseEvent(benchmark::State& state) {
    spacemouseAndPadFrames(state, true);
}

void StylusFrameSpacemouseIdle(benchmark::State& state) {
    spacemouseAndPadFrames(state, false);
}

void StylusFrameSpacemouseFlood(benchmark::State& state) {
    const std::string& failure = spacemouseSetUp();
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    for (auto _ : state) {
        // The daemon's thread writes 100,000 packets as fast as the frames take them; the
        // frames run until all are written and read, and the slowest counts.
        daemon->flood(100000);
        double worst = 0;
        long frames = 0;
        while (!daemon->floodWritten() || daemon->unread() > 0) {
            const auto start = std::chrono::steady_clock::now();
            runFrames(spacemouseContexts);
            worst = std::max(
                worst,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            ++frames;
        }
        daemon->stopFlood();
        state.counters["frames"] = double(frames);
        state.SetIterationTime(worst);
    }
}

void StylusFrameTwoControllers(benchmark::State& state) {
    static HlContext contexts[2] = {0, 0};
    static const std::string failure = setUpControllers(contexts);
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    for (auto _ : state) {
        runFrames(contexts);
    }
}

} // namespace tolvane::bench
