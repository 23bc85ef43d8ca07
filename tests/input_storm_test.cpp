// SPDX-License-Identifier: Apache-2.0
// A storm of seeded random input through the plain input functions, interleaved with whole
// frames, with simulated styluses attached and the haptics started: every key code but Escape,
// special keys with any modifiers, mouse buttons and drags, menu values (valid ones but "Quit",
// and invalid ones), stylus moves and buttons, window sizes and angle files of any content.
// Animated solves redraw through display() without their pause. After every event each angle,
// target, camera value and the published view must be finite and GL must report no error.
#include <GL/freeglut.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

#include "app/arm_solves.hpp"
#include "app/frame_loop.hpp"
#include "app/input.hpp"
#include "app/menu.hpp"
#include "app/scene_state.hpp"
#include "kinematics/ccd_solver.hpp"
#include "kinematics/forward_kinematics.hpp"
#include "tests/support/gl_window.hpp"
#include "tests/support/haptic_sim.hpp"

using namespace tolvane;

namespace {

// Events of the main storm (about 30 s in the Debug build, a minute under the sanitizers).
constexpr int kStormEvents = 100000;

void noPause(int) {}

// The animated solves' redraw: a whole frame, counted.
int animatedRedraws = 0;
void countedDisplay() {
    ++animatedRedraws;
    display();
}

// The first non-finite value of a field list, as "name[index]"; empty when all are finite.
template <typename T>
void checkFinite(std::string& problem, const char* name, const T* values, int count) {
    for (int i = 0; problem.empty() && i < count; ++i) {
        if (!std::isfinite(values[i])) {
            std::ostringstream out;
            out << name << "[" << i << "] = " << values[i];
            problem = out.str();
        }
    }
}

// What must hold after every event; empty when it does, else what broke.
std::string firstProblem() {
    std::string p;
    checkFinite(p, "arm1Angles", scene.arm1Angles.v, 7);
    checkFinite(p, "arm2Angles", scene.arm2Angles.v, 7);
    checkFinite(p, "lastProxyAngles", scene.lastProxyAngles.v, 7);
    checkFinite(p, "ccdAngles", kinematics.ccdAngles.v, 7);
    checkFinite(p, "arm1Target", &scene.arm1Target.x, 3);
    checkFinite(p, "arm2Target", &scene.arm2Target.x, 3);
    checkFinite(p, "handOrientation", scene.handOrientation, 3);
    checkFinite(p, "endProxy", &scene.endProxy.x, 3);
    checkFinite(p, "handDirectionTip", &scene.handDirectionTip.x, 3);
    checkFinite(p, "cameraDistance", &scene.cameraDistance, 1);
    checkFinite(p, "cameraElevation", &scene.cameraElevation, 1);
    checkFinite(p, "cameraAzimuth", &scene.cameraAzimuth, 1);
    checkFinite(p, "viewMatrix", scene.viewMatrix.m, 16);
    checkFinite(p, "device1Position", &scene.device1Position.x, 3);
    checkFinite(p, "device2Position", &scene.device2Position.x, 3);
    checkFinite(p, "device1Rotation", scene.device1Rotation, 16);
    checkFinite(p, "device2Rotation", scene.device2Rotation, 16);
    if (p.empty() && (lastSolvePasses() < 0 || lastSolvePasses() > 201)) {
        p = "lastSolvePasses = " + std::to_string(lastSolvePasses());
    }
    if (p.empty()) {
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            p = "GL error " + std::to_string(error);
        }
    }
    return p;
}

// Menu values: every entry but "Quit" (666), then values no entry has.
const int kMenuValues[] = {100, 101, 102, 103, 104, 109, 110, 111, 112, 114, 115, 116, 117, 118};
const int kBadMenuValues[] = {0, -1, 1, 99, 105, 106, 113, 119, 665, 667, INT_MIN, INT_MAX};

// Special key codes: the six that move the target, then others GLUT can deliver.
const int kTargetKeys[] = {GLUT_KEY_LEFT, GLUT_KEY_RIGHT,   GLUT_KEY_UP,
                           GLUT_KEY_DOWN, GLUT_KEY_PAGE_UP, GLUT_KEY_PAGE_DOWN};
const int kOtherKeys[] = {
    GLUT_KEY_F1, GLUT_KEY_F5, GLUT_KEY_F12, GLUT_KEY_HOME, GLUT_KEY_END, GLUT_KEY_INSERT,
    0,           -1,          255,          256,           1000};

// Drives one storm and counts what it did.
class Storm {
  public:
    explicit Storm(unsigned seed) : rng_(seed) {}

    // Runs one random event; `what` describes it for a failure message. Shares in 1/1000:
    // keys 400, special keys 150, buttons 80, motions 245, menu values 40, stylus events 60,
    // frames 20 (the animated solves add their own), angle files 3, window sizes 2.
    void step(std::string& what) {
        const int kind = pick(1000);
        if (kind < 400) {
            key(what);
        } else if (kind < 550) {
            special(what);
        } else if (kind < 630) {
            button(what);
        } else if (kind < 875) {
            motion(what);
        } else if (kind < 915) {
            menu(what);
        } else if (kind < 975) {
            stylus(what);
        } else if (kind < 995) {
            ++frames;
            trackedFrames += scene.continuousTracking;
            what = "display()";
            display();
        } else if (kind < 998) {
            angleFile(what);
        } else {
            window(what);
        }
    }

    int keys = 0, specials = 0, buttons = 0, motions = 0, menus = 0, styluses = 0, frames = 0,
        files = 0, reshapes = 0;
    int trackedFrames = 0; // frames with continuous tracking on
    int trackedKeys = 0;   // special keys with interactive tracking on

  private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    double uniform(double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng_);
    }

    void key(std::string& what) {
        ++keys;
        const int code = pick(256);
        int modifiers = pick(8); // any of Shift, Ctrl and Alt
        if (code == 27) {
            modifiers |= kModCtrl; // character 27 quits only without Ctrl
        }
        what = "handleKey(" + std::to_string(code) + ", " + std::to_string(modifiers) + ")";
        handleKey(static_cast<unsigned char>(code), modifiers);
    }

    void special(std::string& what) {
        ++specials;
        const int code = pick(4) != 0 ? kTargetKeys[pick(6)] : kOtherKeys[pick(11)];
        const int modifiers = pick(8); // any of Shift, Ctrl and Alt
        trackedKeys += scene.interactiveTracking;
        what = "handleSpecialKey(" + std::to_string(code) + ", " + std::to_string(modifiers) + ")";
        handleSpecialKey(code, modifiers);
    }

    void button(std::string& what) {
        ++buttons;
        const int choice = pick(10);
        const int b = choice < 4   ? GLUT_LEFT_BUTTON
                      : choice < 8 ? GLUT_RIGHT_BUTTON
                      : choice < 9 ? GLUT_MIDDLE_BUTTON
                                   : 3 + pick(5); // wheel and extra buttons
        const int state = pick(2) != 0 ? GLUT_DOWN : GLUT_UP;
        const int modifiers = pick(8);
        what = "handleMouseButton(" + std::to_string(b) + ", " + std::to_string(state) + ")";
        handleMouseButton(b, state, pointerX_, pointerY_, modifiers);
    }

    void motion(std::string& what) {
        ++motions;
        if (pick(50) == 0) { // a jump anywhere X can place the pointer
            pointerX_ = pick(65536) - 32768;
            pointerY_ = pick(65536) - 32768;
        } else {
            pointerX_ += pick(121) - 60;
            pointerY_ += pick(121) - 60;
        }
        what = "mouseMotion(" + std::to_string(pointerX_) + ", " + std::to_string(pointerY_) + ")";
        mouseMotion(pointerX_, pointerY_);
    }

    void menu(std::string& what) {
        ++menus;
        int value = 0;
        if (pick(4) != 0) {
            value = kMenuValues[pick(14)];
            // Animated solves cost a frame per pass; keep them to a share like the key's.
            if (value == 115 && pick(8) != 0) {
                value = 116;
            }
        } else {
            value = pick(2) != 0 ? kBadMenuValues[pick(12)] : pick(2000) - 1000;
            if (value == 666) {
                value = 667;
            }
        }
        what = "menuSelect(" + std::to_string(value) + ")";
        menuSelect(value);
    }

    // Moves or turns a stylus, or presses or releases one of its buttons.
    void stylus(std::string& what) {
        ++styluses;
        const char* name = pick(2) != 0 ? kDevice1Name : kDevice2Name;
        switch (pick(3)) {
        case 0: // anywhere in the workspace, and a little beyond it (mm)
            devsim::setStylusPosition(name, uniform(-120, 120), uniform(-90, 90),
                                      uniform(-105, 105));
            what = std::string("stylus position of ") + name;
            break;
        case 1: {
            double t[16];
            rotation(t);
            devsim::setDeviceTransform(name, t);
            what = std::string("stylus rotation of ") + name;
            break;
        }
        default: {
            const int b = 1 + pick(2);
            if (pick(2) != 0) {
                devsim::pressButton(name, b);
            } else {
                devsim::releaseButton(name, b);
            }
            what = std::string("stylus button of ") + name;
            break;
        }
        }
    }

    // A proper rotation about a random axis with a random translation, GL element order.
    void rotation(double t[16]) {
        double ax = uniform(-1, 1), ay = uniform(-1, 1), az = uniform(-1, 1);
        const double n = std::sqrt(ax * ax + ay * ay + az * az) + 1e-12;
        ax /= n, ay /= n, az /= n;
        const double a = uniform(-3.141592653589793, 3.141592653589793);
        const double c = std::cos(a), s = std::sin(a), k = 1 - c;
        const double r[3][3] = {{k * ax * ax + c, k * ax * ay - s * az, k * ax * az + s * ay},
                                {k * ax * ay + s * az, k * ay * ay + c, k * ay * az - s * ax},
                                {k * ax * az - s * ay, k * ay * az + s * ax, k * az * az + c}};
        for (int i = 0; i < 16; ++i) {
            t[i] = 0;
        }
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                t[4 * col + row] = r[row][col];
            }
        }
        t[12] = uniform(-50, 50);
        t[13] = uniform(-50, 50);
        t[14] = uniform(-50, 50);
        t[15] = 1;
    }

    // Writes a new "ri10vod.txt" (numbers, bytes of any value, or none), or removes it.
    void angleFile(std::string& what) {
        ++files;
        what = "ri10vod.txt rewritten";
        const int choice = pick(4);
        if (choice == 0) {
            std::remove("ri10vod.txt");
            return;
        }
        std::string content;
        const int count = pick(10);
        for (int i = 0; i < count; ++i) {
            if (choice == 1) {
                content += std::to_string(uniform(-1e6, 1e6)) + " ";
            } else if (choice == 2) {
                content += std::to_string(uniform(-720, 720)) + (pick(2) != 0 ? "\n" : "\t");
            } else {
                for (int j = pick(8); j > 0; --j) {
                    content += static_cast<char>(pick(256));
                }
            }
        }
        std::FILE* f = std::fopen("ri10vod.txt", "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }

    // A new window size, now and then a degenerate one; the workspaces are fitted again. The
    // sizes stay small, because the software renderer's time grows with the pixels drawn.
    void window(std::string& what) {
        ++reshapes;
        const int w = pick(5) != 0 ? 40 + pick(400) : pick(3);
        const int h = pick(5) != 0 ? 30 + pick(300) : pick(3);
        what = "reshape(" + std::to_string(w) + ", " + std::to_string(h) + ")";
        reshape(w, h);
    }

    std::mt19937 rng_;
    int pointerX_ = 400;
    int pointerY_ = 300;
};

// Resizes the test window and waits until X has done it; false if it has not within a minute.
bool resizeWindow(int width, int height) {
    glutReshapeWindow(width, height);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        glutMainLoopEvent();
        if (glutGet(GLUT_WINDOW_WIDTH) == width && glutGet(GLUT_WINDOW_HEIGHT) == height) {
            return true;
        }
        usleep(5000);
    }
    return false;
}

class InputStormTest : public test::SceneTest {
  protected:
    void SetUp() override {
        test::SceneTest::SetUp();
        // A small window: the software renderer's time per frame grows with the window's pixels.
        ASSERT_TRUE(resizeWindow(200, 150));
        test::resetHaptics();
        resetInputState();
        setSolverHooks({countedDisplay, noPause});
        animatedRedraws = 0;
        char tmpl[] = "/tmp/tolvane-storm-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        previous_ = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        setSolverHooks({});
        setMessagePresenter(nullptr);
        devsim::resetSimulation();
        resetHapticSession();
        resetInputState();
        EXPECT_TRUE(resizeWindow(800, 600));
        reshape(800, 600);
        if (previous_ != nullptr) {
            EXPECT_EQ(chdir(previous_), 0);
            std::free(previous_);
        }
        std::system(("rm -rf '" + dir_ + "'").c_str());
        test::SceneTest::TearDown();
    }

    // Runs the storm; fails at the first event after which something is not finite.
    void runStorm(unsigned seed, int events) {
        Storm storm(seed);
        testing::internal::CaptureStdout();
        std::string what, problem;
        int failedAt = -1;
        for (int i = 0; i < events && failedAt < 0; ++i) {
            storm.step(what);
            problem = firstProblem();
            if (!problem.empty()) {
                failedAt = i;
            }
        }
        std::fflush(stdout);
        const std::string output = testing::internal::GetCapturedStdout();
        ASSERT_EQ(failedAt, -1) << "seed " << seed << ", event " << failedAt << " (" << what
                                << "): " << problem;

        // Both tracking modes were on for part of the storm.
        EXPECT_GT(storm.trackedFrames, 0);
        EXPECT_LT(storm.trackedFrames, storm.frames);
        EXPECT_GT(storm.trackedKeys, 0);
        EXPECT_LT(storm.trackedKeys, storm.specials);

        // No printout (angles, reports, frames) ever shows a value that is not a number.
        for (const char* bad : {"nan", "inf"}) {
            const size_t at = output.find(bad);
            EXPECT_EQ(at, std::string::npos)
                << "printed \"" << bad << "\": "
                << output.substr(at == std::string::npos ? 0 : (at < 200 ? 0 : at - 200), 400);
        }
        std::fprintf(
            stderr,
            "storm seed %u: %d events: %d keys, %d special keys, %d buttons, %d "
            "motions, %d menu values, %d stylus events, %d frames (%d tracking) and %d redraws "
            "of animated solves, %d angle files, %d window sizes; %zu bytes printed\n",
            seed, events, storm.keys, storm.specials, storm.buttons, storm.motions, storm.menus,
            storm.styluses, storm.frames, storm.trackedFrames, animatedRedraws, storm.files,
            storm.reshapes, output.size());
    }

    std::string dir_;
    char* previous_ = nullptr;
};

TEST_F(InputStormTest, TwoStylusesKeepEveryValueFinite) {
    ASSERT_EQ(test::startWith(true, true), 1);
    reshape(200, 150);
    runStorm(20240611u, kStormEvents);
}

// Without a second device, arm 2 follows stylus 1 with a rotation that is no rotation.
TEST_F(InputStormTest, OneStylusKeepsEveryValueFinite) {
    ASSERT_EQ(test::startWith(true, false), 1);
    reshape(200, 150);
    runStorm(7u, kStormEvents / 10);
}

// The camera drags have no limit, but the view stays defined: the distance stops far beyond the
// view depth, and an orbit step that would make an angle infinite is not taken.
TEST_F(InputStormTest, CameraDragsFromExtremeValuesKeepTheViewFinite) {
    struct Extreme {
        const char* name;
        double distance, elevation, azimuth;
    };
    const Extreme extremes[] = {
        {"distance beyond the float range", 1e300, 0.3, 0.2},
        {"negative distance beyond the float range", -1e300, 0.3, 0.2},
        {"distance at the double limit", 1.7e308, 0, 0},
        {"angles at the double limit", 200, 1.7e308, -1.7e308},
    };
    for (const Extreme& e : extremes) {
        SCOPED_TRACE(e.name);
        scene.cameraDistance = e.distance;
        scene.cameraElevation = e.elevation;
        scene.cameraAzimuth = e.azimuth;
        // A coarse orbit and a zoom drag together, far in both directions.
        handleMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 0, 0, kModShift);
        handleMouseButton(GLUT_RIGHT_BUTTON, GLUT_DOWN, 0, 0, kModShift);
        for (int x : {-32768, 32767, -32768, 32767}) {
            mouseMotion(x, -x);
            display();
            EXPECT_EQ(firstProblem(), "") << "after motion to " << x;
        }
        EXPECT_LE(std::fabs(scene.cameraDistance), 1e18);
        handleMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 0, 0, 0);
        handleMouseButton(GLUT_RIGHT_BUTTON, GLUT_UP, 0, 0, 0);
    }

    // Within the limit every drag still moves the camera by its full step.
    scene.cameraDistance = 1e17;
    handleMouseButton(GLUT_RIGHT_BUTTON, GLUT_DOWN, 0, 0, 0);
    mouseMotion(-20000, 0);
    EXPECT_DOUBLE_EQ(scene.cameraDistance, 1e17 + 1000);
}

} // namespace
