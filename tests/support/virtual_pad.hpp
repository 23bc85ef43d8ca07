// SPDX-License-Identifier: Apache-2.0
// Virtual SDL joysticks for the tests and benchmarks: SDL's joystick path runs without hardware.
// Header only, so that the preloaded library, the benchmark and the tests share it without a
// link to the test support.
#pragma once

#include <SDL2/SDL.h>

namespace tolvane::test {

// Attaches a virtual game controller (all of SDL's controller axes and buttons) or, when
// `gameController` is false, a six-axis, two-button joystick, named `name`; returns its device
// index, or -1 with SDL's reason in SDL_GetError(). The joystick subsystem must be running.
inline int attachVirtualJoystick(const char* name, bool gameController = true) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = gameController ? SDL_JOYSTICK_TYPE_GAMECONTROLLER : SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = gameController ? SDL_CONTROLLER_AXIS_MAX : 6;
    desc.nbuttons = gameController ? SDL_CONTROLLER_BUTTON_MAX : 2;
    desc.name = name;
    return SDL_JoystickAttachVirtualEx(&desc);
}

} // namespace tolvane::test
