// SPDX-License-Identifier: Apache-2.0
// GL test fixture for the stylus sources: the haptic scene fixture plus a work folder of the
// case's own holding the private 3-D mouse daemon's socket (SPNAV_SOCKET), a clock that the case
// moves, SDL's controller input running, and the virtual game controllers it plugs in, all
// released again after the case.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "haptics/stylus_sim/controller_source.hpp"
#include "haptics/stylus_sim/simulation.hpp"
#include "tests/support/haptic_scene_test.hpp"
#include "tests/support/virtual_pad.hpp"

namespace tolvane::test {

class StylusSourceSceneTest : public ClockedHapticSceneTest {
  protected:
    // The work folder is /tmp/<dirPrefix>-XXXXXX.
    explicit StylusSourceSceneTest(const char* dirPrefix) : ClockedHapticSceneTest(dirPrefix) {}

    void SetUp() override {
        ClockedHapticSceneTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        usePrivateSocket();
        std::string error;
        ASSERT_TRUE(devsim::startControllerInput(error)) << error;
    }
    void TearDown() override {
        devsim::resetSimulation(); // closes the sources' devices
        unplugPads();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        ClockedHapticSceneTest::TearDown();
    }

    // Plugs in a virtual game controller with its left stick held right (its stylus runs along
    // +x).
    void plugInPad() {
        SDL_Joystick* pad = SDL_JoystickOpen(attachVirtualJoystick("virtual pad"));
        ASSERT_NE(pad, nullptr) << SDL_GetError();
        SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
        pads_.push_back(pad);
    }
    // Closes and pulls out every virtual game controller.
    void unplugPads() {
        for (SDL_Joystick* pad : pads_) {
            SDL_JoystickClose(pad);
        }
        pads_.clear();
        while (SDL_NumJoysticks() > 0) {
            SDL_JoystickDetachVirtual(0);
        }
    }

    std::vector<SDL_Joystick*> pads_;
};

} // namespace tolvane::test
