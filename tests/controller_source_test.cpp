// SPDX-License-Identifier: Apache-2.0
// Live styluses from SDL2's virtual joysticks, through SDL's real joystick and game-controller
// path and the haptic frame: rate-controlled movement with its dead zone and workspace edge,
// turning, buttons, two devices on two arms, and pulling a device out and plugging it in.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "app/frame_loop.hpp"
#include "haptics/haptic_frame.hpp"
#include "haptics/stylus_sim/controller_source.hpp"
#include "tests/support/haptic_scene_test.hpp"
#include "tests/support/haptic_sim.hpp"
#include "tests/support/virtual_pad.hpp"

using namespace tolvane;

namespace {

const char* const kNames[2] = {kDevice1Name, kDevice2Name};
constexpr Sint16 kFull = 32767;

double fakeNow = 0;

// A virtual device of the kind given, and the handle through which the test moves it.
struct VirtualDevice {
    int index = -1;
    SDL_Joystick* joystick = nullptr;
};

class ControllerSourceTest : public test::HapticSceneTest {
  protected:
    void SetUp() override {
        test::HapticSceneTest::SetUp();
        fakeNow = 100;
        devsim::setClock([] { return fakeNow; });
        std::string error;
        ASSERT_TRUE(devsim::startControllerInput(error)) << error;
    }
    void TearDown() override {
        devsim::resetSimulation(); // closes the sources' devices
        for (VirtualDevice& d : devices_) {
            detach(d);
        }
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        devsim::setClock(nullptr);
        test::HapticSceneTest::TearDown();
    }

    // Attaches a virtual game controller (or a six-axis, two-button joystick).
    VirtualDevice& plugIn(bool gameController) {
        VirtualDevice d;
        d.index = test::attachVirtualJoystick(
            gameController ? "virtual pad" : "virtual six-axis joystick", gameController);
        EXPECT_GE(d.index, 0) << SDL_GetError();
        d.joystick = SDL_JoystickOpen(d.index);
        EXPECT_NE(d.joystick, nullptr) << SDL_GetError();
        devices_.push_back(d);
        return devices_.back();
    }

    static void detach(VirtualDevice& d) {
        if (d.joystick == nullptr) {
            return;
        }
        const SDL_JoystickID id = SDL_JoystickInstanceID(d.joystick);
        SDL_JoystickClose(d.joystick);
        d.joystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) {
                SDL_JoystickDetachVirtual(i);
            }
        }
    }

    // Attaches the connected devices as styluses and starts the haptics.
    int start(int expectedDevices) {
        std::string error;
        EXPECT_EQ(devsim::attachControllers(kNames, 2, error), expectedDevices) << error;
        scene.hapticsActive = startHaptics();
        return scene.hapticsActive;
    }

    // A fresh session with one device of the kind given, `axis` held at `value` for half a
    // second.
    VirtualDevice& deflectForHalfASecond(bool gameController, int axis, Sint16 value) {
        test::resetHaptics();
        VirtualDevice& d = plugIn(gameController);
        EXPECT_EQ(start(1), 1);
        SDL_JoystickSetVirtualAxis(d.joystick, axis, value);
        frames(5);
        return d;
    }

    // Ends the session and pulls its device out.
    static void finish(VirtualDevice& d) {
        devsim::resetSimulation();
        detach(d);
    }

    // Runs `count` haptic frames, `dt` seconds apart.
    static void frames(int count, double dt = 0.1) {
        for (int i = 0; i < count; ++i) {
            fakeNow += dt;
            hapticFrame();
        }
    }

    // The stylus point (the touch workspace is still the identity, so millimetres).
    static std::vector<double> point(HlContext context) {
        double p[3] = {0, 0, 0};
        hlMakeCurrent(context);
        hlGetDoublev(HL_DEVICE_POSITION, p);
        hlMakeCurrent(0);
        return {p[0], p[1], p[2]};
    }

    static std::vector<double> rotation(HlContext context) {
        double t[16] = {};
        hlMakeCurrent(context);
        hlGetDoublev(HL_DEVICE_TRANSFORM, t);
        hlMakeCurrent(0);
        return {t[0], t[1], t[2], t[4], t[5], t[6], t[8], t[9], t[10]};
    }

    std::deque<VirtualDevice> devices_; // references stay valid as devices are added
};

void expectPoint(const std::vector<double>& got, double x, double y, double z) {
    EXPECT_NEAR(got[0], x, 1e-9);
    EXPECT_NEAR(got[1], y, 1e-9);
    EXPECT_NEAR(got[2], z, 1e-9);
}

TEST_F(ControllerSourceTest, FullDeflectionMovesAtHalfTheWidthPerSecondAndStopsAtTheEdge) {
    // The workspace runs from (-80, -60, -70) to (80, 60, 70): 80 mm/s on every axis.
    struct Case {
        const char* name;
        bool gameController;
        int axis;
        Sint16 value;
        double x, y, z; // after half a second
    };
    const Case cases[] = {
        {"left stick right", true, SDL_CONTROLLER_AXIS_LEFTX, kFull, 40, 0, 0},
        {"left stick up", true, SDL_CONTROLLER_AXIS_LEFTY, -kFull, 0, 40, 0},
        {"left trigger", true, SDL_CONTROLLER_AXIS_TRIGGERLEFT, kFull, 0, 0, 40},
        {"right trigger", true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, kFull, 0, 0, -40},
        {"joystick axis 1", false, 0, -32768, -40, 0, 0},
        {"joystick axis 2", false, 1, kFull, 0, -40, 0},
        {"joystick axis 3", false, 2, kFull, 0, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualDevice& d = deflectForHalfASecond(c.gameController, c.axis, c.value);
        expectPoint(point(hapticSession.hapticContext1), c.x, c.y, c.z);
        // Held on, the point runs into the workspace's face and stays there.
        frames(30);
        const std::vector<double> p = point(hapticSession.hapticContext1);
        expectPoint(p, c.x * 2, c.y * 1.5, c.z * 1.75);
        finish(d);
    }
}

TEST_F(ControllerSourceTest, DeadZoneHoldsTheStylusAndTheRestOfTheTravelStartsFromZero) {
    VirtualDevice& d = plugIn(true);
    ASSERT_EQ(start(1), 1);
    SDL_JoystickSetVirtualAxis(d.joystick, SDL_CONTROLLER_AXIS_LEFTX, Sint16(0.095 * kFull));
    SDL_JoystickSetVirtualAxis(d.joystick, SDL_CONTROLLER_AXIS_LEFTY, Sint16(-0.09 * kFull));
    frames(10);
    expectPoint(point(hapticSession.hapticContext1), 0, 0, 0);
    // 55 % of the travel is half way from the dead zone's edge to full: 40 mm/s.
    SDL_JoystickSetVirtualAxis(d.joystick, SDL_CONTROLLER_AXIS_LEFTX, Sint16(0.55 * kFull + 1));
    frames(5);
    EXPECT_NEAR(point(hapticSession.hapticContext1)[0], 20, 1e-3);
}

TEST_F(ControllerSourceTest, RotationAxesTurnTheStylusAboutTheDeviceAxes) {
    const double h = std::sqrt(0.5);
    struct Case {
        const char* name;
        bool gameController;
        int axis;
        Sint16 value;
        double r[9]; // rotation after half a second (45 degrees), columns of OpenGL order
    };
    const Case cases[] = {
        {"right stick right: about y",
         true,
         SDL_CONTROLLER_AXIS_RIGHTX,
         kFull,
         {h, 0, -h, 0, 1, 0, h, 0, h}},
        {"right stick up: about x",
         true,
         SDL_CONTROLLER_AXIS_RIGHTY,
         -kFull,
         {1, 0, 0, 0, h, h, 0, -h, h}},
        {"joystick axis 6: about z", false, 5, kFull, {h, h, 0, -h, h, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualDevice& d = deflectForHalfASecond(c.gameController, c.axis, c.value);
        const std::vector<double> r = rotation(hapticSession.hapticContext1);
        for (int i = 0; i < 9; ++i) {
            EXPECT_NEAR(r[size_t(i)], c.r[i], 1e-9) << "element " << i;
        }
        expectPoint(point(hapticSession.hapticContext1), 0, 0, 0);
        finish(d);
    }
}

TEST_F(ControllerSourceTest, ButtonsRaisePressAndReleaseOnTheirOwnStylus) {
    VirtualDevice& pad = plugIn(true);
    VirtualDevice& mouse = plugIn(false);
    ASSERT_EQ(start(2), 1);
    ASSERT_NE(hapticSession.hapticContext2, 0u);
    SDL_JoystickSetVirtualButton(pad.joystick, SDL_CONTROLLER_BUTTON_B, 1);
    SDL_JoystickSetVirtualButton(mouse.joystick, 0, 1);
    frames(1);
    EXPECT_EQ(scene.device1Button1Down, 0);
    EXPECT_EQ(scene.device1Button2Down, 1);
    EXPECT_EQ(hapticSession.device2Button1Down, 1);
    EXPECT_EQ(hapticSession.device2Button2Down, 0);
    SDL_JoystickSetVirtualButton(pad.joystick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(pad.joystick, SDL_CONTROLLER_BUTTON_B, 0);
    SDL_JoystickSetVirtualButton(mouse.joystick, 0, 0);
    SDL_JoystickSetVirtualButton(mouse.joystick, 1, 1);
    frames(1);
    EXPECT_EQ(scene.device1Button1Down, 1);
    EXPECT_EQ(scene.device1Button2Down, 0);
    EXPECT_EQ(hapticSession.device2Button1Down, 0);
    EXPECT_EQ(hapticSession.device2Button2Down, 1);
}

TEST_F(ControllerSourceTest, TwoDevicesDriveTheTwoArms) {
    VirtualDevice& first = plugIn(true);
    VirtualDevice& second = plugIn(true);
    ASSERT_EQ(start(2), 1);
    scene.continuousTracking = 1;
    SDL_JoystickSetVirtualAxis(first.joystick, SDL_CONTROLLER_AXIS_LEFTX, kFull);
    SDL_JoystickSetVirtualAxis(second.joystick, SDL_CONTROLLER_AXIS_LEFTY, -kFull);
    for (int i = 0; i < 5; ++i) {
        fakeNow += 0.1;
        updateTracking();
    }
    fakeNow += 0.1;
    updateTracking(); // the readout trails the stylus by one frame
    // Stylus 1 went 40 mm along x, stylus 2 40 mm along y; a target is (-z, -x, y).
    EXPECT_FLOAT_EQ(scene.arm1Target.x, 0);
    EXPECT_FLOAT_EQ(scene.arm1Target.y, -40);
    EXPECT_FLOAT_EQ(scene.arm1Target.z, 0);
    EXPECT_FLOAT_EQ(scene.arm2Target.x, 0);
    EXPECT_FLOAT_EQ(scene.arm2Target.y, 0);
    EXPECT_FLOAT_EQ(scene.arm2Target.z, 40);
    bool anglesDiffer = false;
    for (int j = 0; j < 7; ++j) {
        anglesDiffer = anglesDiffer || scene.arm1Angles[j] != scene.arm2Angles[j];
    }
    EXPECT_TRUE(anglesDiffer);
}

TEST_F(ControllerSourceTest, PulledOutDeviceHoldsItsStylusReleasesItsButtonsAndResumes) {
    VirtualDevice& pad = plugIn(true);
    plugIn(true);
    ASSERT_EQ(start(2), 1);
    SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_LEFTX, kFull);
    SDL_JoystickSetVirtualButton(pad.joystick, SDL_CONTROLLER_BUTTON_A, 1);
    frames(5);
    ASSERT_EQ(scene.device1Button1Down, 1);
    detach(pad);
    frames(5);
    EXPECT_EQ(scene.device1Button1Down, 0); // the release event was raised
    expectPoint(point(hapticSession.hapticContext1), 40, 0, 0);
    EXPECT_NE(hapticSession.hapticContext2, 0u);

    // Plugged in again, the device takes its stylus back from where it was held.
    VirtualDevice& again = plugIn(true);
    SDL_JoystickSetVirtualAxis(again.joystick, SDL_CONTROLLER_AXIS_LEFTY, -kFull);
    frames(5);
    expectPoint(point(hapticSession.hapticContext1), 40, 40, 0);
    expectPoint(point(hapticSession.hapticContext2), 0, 0, 0);
}

} // namespace
