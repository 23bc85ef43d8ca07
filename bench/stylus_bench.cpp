// SPDX-License-Identifier: Apache-2.0
// Two virtual game controllers driving two devices of their own (apart from the simulated
// styluses of the frame benchmarks), sticks and a trigger deflected so that every part of the
// mapping runs each frame.
#include "bench/stylus_bench.hpp"

#include <SDL2/SDL.h>

#include <string>

#include "haptics/device_api/hd.hpp"
#include "haptics/device_api/hl.hpp"
#include "haptics/stylus_sim/controller_source.hpp"

namespace tolvane::bench {

namespace {

// Attaches the two virtual controllers and opens their devices, once for the process (the
// benchmark case runs several times); empty on success, else what failed.
std::string setUpControllers(HlContext contexts[2]) {
    std::string error;
    if (!devsim::startControllerInput(error)) {
        return error;
    }
    for (int i = 0; i < 2; ++i) {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "benchmark pad";
        SDL_Joystick* pad = SDL_JoystickOpen(SDL_JoystickAttachVirtualEx(&desc));
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 12000);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -9000);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20000);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 15000);
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY, 8000);
    }
    const char* const names[2] = {"benchmark pad 1", "benchmark pad 2"};
    if (devsim::attachControllers(names, 2, error) != 2) {
        return "two controllers did not attach: " + error;
    }
    for (int i = 0; i < 2; ++i) {
        contexts[i] = hlCreateContext(hdInitDevice(names[i]));
    }
    return "";
}

} // namespace

void StylusFrameTwoControllers(benchmark::State& state) {
    static HlContext contexts[2] = {0, 0};
    static const std::string failure = setUpControllers(contexts);
    if (!failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    for (auto _ : state) {
        for (HlContext c : contexts) {
            hlMakeCurrent(c);
            hlBeginFrame(); // the controller is polled and the stylus moved here
            hlEndFrame();
        }
        hlMakeCurrent(0);
    }
}

} // namespace tolvane::bench
