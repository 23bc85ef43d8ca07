// SPDX-License-Identifier: Apache-2.0
// Source lists filling the two styluses in order: which device drives which stylus, with and
// without a 3-D mouse daemon and controllers, and the lines said for what was not found. The
// 3-D mouse is served by a scripted spacenavd, the controllers are SDL's virtual ones.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_loop.hpp"
#include "haptics/haptic_frame.hpp"
#include "haptics/stylus_sim/stylus_sources.hpp"
#include "tests/support/spacenav_daemon.hpp"
#include "tests/support/stylus_source_scene_test.hpp"

using namespace tolvane;

namespace {

const char* const kNames[2] = {kDevice1Name, kDevice2Name};
class StylusSourcesTest : public test::StylusSourceSceneTest {
  protected:
    StylusSourcesTest() : StylusSourceSceneTest("tolvane-sources") {}

    // Where stylus `i`'s point went in half a second: "x" along +x (a controller), "y" along
    // +y (the 3-D mouse), "-" not attached.
    static std::string moved(HlContext context) {
        if (context == 0) {
            return "-";
        }
        double p[3] = {0, 0, 0};
        hlMakeCurrent(context);
        hlGetDoublev(HL_DEVICE_POSITION, p);
        hlMakeCurrent(0);
        if (std::abs(p[0] - 40) < 1e-9 && p[1] == 0 && p[2] == 0) {
            return "x";
        }
        if (p[0] == 0 && std::abs(p[1] - 40) < 1e-9 && p[2] == 0) {
            return "y";
        }
        return "?";
    }
};

TEST_F(StylusSourcesTest, SourcesFillStylusOneThenStylusTwoInTheirOrder) {
    if (test::defaultSpacenavSocketPresent()) {
        GTEST_SKIP() << "this machine's spacenavd listens at /var/run/spnav.sock; these cases "
                        "need nothing there";
    }
    const std::string noDaemon = "no 3-D mouse daemon at " + socket_ +
                                 " (No such file or directory) or /var/run/spnav.sock (No such "
                                 "file or directory)";
    const std::string noPad = "no game controller or joystick connected";
    struct Case {
        const char* list;
        bool daemon;
        int pads;
        const char* styluses; // what moved stylus 1 and stylus 2, as moved() says
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"controllers", false, 2, "xx", {}},
        {"spacemouse,controllers", true, 2, "yx", {}},
        {"controllers,spacemouse", true, 2, "xy", {}},
        {"spacemouse", true, 2, "y-", {}},
        // What a source does not find goes to the next.
        {"spacemouse,controllers", false, 2, "xx", {noDaemon}},
        {"spacemouse,controllers", true, 0, "y-", {noPad + "; running without stylus 2"}},
        {"controllers,spacemouse", true, 0, "y-", {noPad + "; running without stylus 2"}},
        {"spacemouse,controllers",
         false,
         0,
         "--",
         {noDaemon + "; running without haptics", noPad + "; running without haptics"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + (c.daemon ? " with the daemon, " : " without it, ") +
                     std::to_string(c.pads) + " pads");
        test::resetHaptics();
        std::unique_ptr<test::SpacenavDaemon> daemon;
        if (c.daemon) {
            daemon = std::make_unique<test::SpacenavDaemon>(socket_);
        }
        for (int i = 0; i < c.pads; ++i) {
            plugInPad();
        }
        const devsim::SourcesOutcome outcome = devsim::attachStylusSources(c.list, kNames);
        EXPECT_FALSE(outcome.refused);
        EXPECT_EQ(outcome.lines, c.lines);
        if (daemon != nullptr && daemon->clients() > 0) {
            ASSERT_TRUE(daemon->motion(0, 350, 0, 0, 0, 0));
        }
        scene.hapticsActive = startHaptics();
        for (int i = 0; i < 5; ++i) {
            now() += 0.1;
            hapticFrame();
        }
        EXPECT_EQ(moved(hapticSession.hapticContext1) + moved(hapticSession.hapticContext2),
                  c.styluses);
        devsim::resetSimulation();
        unplugPads();
    }
}

} // namespace
