// SPDX-License-Identifier: Apache-2.0
// Preloaded into a viewer process (LD_PRELOAD) by the end-to-end tests: when the process starts
// SDL's joystick subsystem, one virtual game controller is plugged in with its axes held where
// TOLVANE_VIRTUAL_PAD says ("AXIS:VALUE[,AXIS:VALUE...]", SDL's game-controller axis numbers and
// raw values). So the real binary reads a controller through SDL's real path without hardware.
#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <cstdlib>

#include "tests/support/virtual_pad.hpp"
extern "C" int SDL_InitSubSystem(Uint32 flags) {
    using Init = int (*)(Uint32);
    static const Init real = reinterpret_cast<Init>(dlsym(RTLD_NEXT, "SDL_InitSubSystem"));
    static bool plugged = false;
    const int result = real(flags);
    if (result != 0 || (flags & SDL_INIT_JOYSTICK) == 0 || plugged) {
        return result;
    }
    plugged = true;
    // Kept open for the whole process, so that the axes keep their values.
    SDL_Joystick* pad = SDL_JoystickOpen(tolvane::test::attachVirtualJoystick("virtual pad"));
    const char* at = std::getenv("TOLVANE_VIRTUAL_PAD");
    while (pad != nullptr && at != nullptr && *at != '\0') {
        char* end = nullptr;
        const long axis = std::strtol(at, &end, 10);
        if (*end != ':') {
            break;
        }
        const long value = std::strtol(end + 1, &end, 10);
        SDL_JoystickSetVirtualAxis(pad, int(axis), Sint16(value));
        at = *end == ',' ? end + 1 : end;
    }
    return result;
}
