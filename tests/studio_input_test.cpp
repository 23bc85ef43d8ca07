// SPDX-License-Identifier: Apache-2.0
// The studio's input without its window: which keys and presses the panels take and which reach
// the 3-D view, the orbit camera, the pointer's ray through the view and the target drags. The
// view's matrices come from GL as a frame leaves them, so the test window's context is used.
#include "studio/studio_input.hpp"

#include <GL/glu.h>
#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/input.hpp"
#include "app/scene_state.hpp"
#include "studio/studio_camera.hpp"
#include "studio/studio_state.hpp"
#include "studio/target_drag.hpp"
#include "studio/typed_values.hpp"
#include "studio/undo_history.hpp"
#include "studio/view_ray.hpp"
#include "tests/support/gl_window.hpp"

using namespace tolvane;
using namespace tolvane::studio;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kWidth = 800, kHeight = 600; // the view: the whole test window

Vec3d minus(const Vec3d& a, const Vec3d& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double dotOf(const Vec3d& a, const Vec3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

double lengthOf(const Vec3d& v) {
    return std::sqrt(dotOf(v, v));
}

Vec3d unitOf(const Vec3d& v) {
    const double n = lengthOf(v);
    return {v.x / n, v.y / n, v.z / n};
}

// Distance from p to the line through ray.from along ray.along.
double offRay(const ViewRay& ray, const Vec3d& p) {
    const Vec3d d = unitOf(ray.along);
    const Vec3d w = minus(p, ray.from);
    const double along = dotOf(w, d);
    return lengthOf(minus(w, Vec3d{along * d.x, along * d.y, along * d.z}));
}

#define EXPECT_NEAR_VEC(a, b, tolerance)                                                           \
    do {                                                                                           \
        EXPECT_NEAR((a).x, (b).x, tolerance);                                                      \
        EXPECT_NEAR((a).y, (b).y, tolerance);                                                      \
        EXPECT_NEAR((a).z, (b).z, tolerance);                                                      \
    } while (0)

// A fresh scene and studio, and the view a studio frame would leave: the studio's camera
// applied to a 65 degree perspective over the whole test window.
class StudioInputTest : public test::SceneTest {
  protected:
    void SetUp() override {
        test::SceneTest::SetUp();
        frame();
    }
    // The camera's part of a frame, as the studio's display runs it.
    void frame() {
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluPerspective(65.0, double(kWidth) / double(kHeight), 3.0, 800.0);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        applyStudioCamera(studio.input, scene.viewDirection);
    }
    const Projection& view() const { return studio.input.projection; }
    InputState& input() { return studio.input; }
    // The window pixel that world point p falls in.
    void pixelOf(const Vec3d& p, int& x, int& y) {
        double wx = 0, wy = 0;
        ASSERT_TRUE(toWindow(view(), p, wx, wy));
        x = int(std::floor(wx));
        y = int(std::floor(wy));
    }
    Studio studio{scene}; // made anew for each case
};

// --- the camera ---------------------------------------------------------------------------

TEST(StudioCamera, NamedViewsLookAtTheStartCentreFromItsDistance) {
    const Camera home = homeCamera();
    EXPECT_NEAR_VEC(eyePosition(home, 1), (Vec3d{200, 0, 50}), 1e-9);
    EXPECT_NEAR_VEC(home.centre, (Vec3d{0, 50, 50}), 1e-12);
    const double s = 1 / std::sqrt(3.0);
    const struct {
        View view;
        Vec3d fromCentre; // unit direction from the centre to the eye, Z up
    } cases[] = {
        {View::Front, {1, 0, 0}},
        {View::Side, {0, -1, 0}},
        {View::Top, {0, 0, 1}},
        {View::Iso, {s, -s, s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.view));
        Camera camera = home;
        camera.distance = 77; // a zoom or an orbit before the key does not carry over
        camera.azimuth = 1.0;
        camera.headlight = false;
        setView(camera, c.view);
        EXPECT_FALSE(camera.headlight) << "the headlight is not the view's";
        EXPECT_NEAR(camera.distance, home.distance, 1e-9);
        const Vec3d eye = eyePosition(camera, 1);
        EXPECT_NEAR_VEC(unitOf(minus(eye, camera.centre)), c.fromCentre, 1e-9);
        const Vec3d up = upVector(camera, 1);
        EXPECT_NEAR(lengthOf(up), 1.0, 1e-9);
        EXPECT_NEAR(dotOf(up, c.fromCentre), 0.0, 1e-9) << "up lies across the line of sight";
    }
    Camera orbited = home;
    orbit(orbited, 120, -40, true);
    setView(orbited, View::Home);
    EXPECT_NEAR_VEC(eyePosition(orbited, 1), (Vec3d{200, 0, 50}), 1e-9);
}

TEST(StudioCamera, OrbitAndZoomStepAtTheirRatesAndStayInRange) {
    Camera camera = homeCamera();
    const double azimuth = camera.azimuth, elevation = camera.elevation;
    orbit(camera, 10, 5, false);
    EXPECT_NEAR(camera.azimuth, azimuth - 0.03, 1e-12) << "pointer right: the eye goes left";
    EXPECT_NEAR(camera.elevation, elevation + 0.02, 1e-12);
    orbit(camera, -10, -5, true);
    EXPECT_NEAR(camera.azimuth, azimuth + 0.27, 1e-12) << "coarse: ten times the rate";
    EXPECT_NEAR(camera.elevation, elevation - 0.18, 1e-12);
    orbit(camera, 1000000, -1000000, true);
    EXPECT_LE(std::fabs(camera.azimuth), kPi) << "angles wrap, however far the pointer goes";
    EXPECT_LE(std::fabs(camera.elevation), kPi);

    camera = homeCamera();
    const double distance = camera.distance;
    zoom(camera, 1);
    EXPECT_NEAR(camera.distance, distance * 0.85, 1e-9);
    zoom(camera, -2);
    EXPECT_NEAR(camera.distance, distance / 0.85, 1e-9);
    zoom(camera, 100);
    EXPECT_EQ(camera.distance, kNearestDistance);
    zoom(camera, -100);
    EXPECT_EQ(camera.distance, kFarthestDistance);
}

// A pan moves the scene with the pointer: what was at the view's centre now lies under the
// pointer's new place, for each up axis.
TEST_F(StudioInputTest, PanKeepsTheCentreUnderThePointer) {
    for (int viewDirection = 0; viewDirection <= 2; ++viewDirection) {
        SCOPED_TRACE(viewDirection);
        scene.viewDirection = viewDirection;
        input().camera = homeCamera();
        orbit(input().camera, 40, 30, false);
        frame();
        const Vec3d centre = input().camera.centre;
        double x0 = 0, y0 = 0;
        ASSERT_TRUE(toWindow(view(), centre, x0, y0));
        EXPECT_NEAR(x0, kWidth / 2.0, 1e-3);
        EXPECT_NEAR(y0, kHeight / 2.0, 1e-3);
        pan(input().camera, 37, -23, kHeight, viewDirection);
        frame();
        double x = 0, y = 0;
        ASSERT_TRUE(toWindow(view(), centre, x, y));
        EXPECT_NEAR(x, x0 + 37, 1e-3);
        EXPECT_NEAR(y, y0 - 23, 1e-3);
    }
}

// --- the pointer's ray and a plane ------------------------------------------------------------

TEST(ViewRay, MeetsAPlaneWhereWorkedByHand) {
    const struct {
        const char* what;
        ViewRay ray;
        Vec3d point, normal;
        bool meets;
        double t;
    } cases[] = {
        {"straight down onto z = 2", {{0, 0, 10}, {0, 0, -20}}, {5, 5, 2}, {0, 0, 1}, true, 0.4},
        {"slanted, a normal not of unit length",
         {{1, 2, 3}, {2, 0, -4}},
         {0, 0, 1},
         {0, 0, 2},
         true,
         0.5},
        {"the plane behind the ray's start",
         {{0, 0, 10}, {0, 0, 5}},
         {0, 0, 0},
         {0, 0, 1},
         true,
         -2.0},
        {"along the plane", {{0, 0, 1}, {3, 4, 0}}, {0, 0, 0}, {0, 0, 1}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double t = 12345;
        ASSERT_EQ(meetPlane(c.ray, c.point, c.normal, t), c.meets);
        if (c.meets) {
            EXPECT_NEAR(t, c.t, 1e-12);
            EXPECT_NEAR(dotOf(minus(pointOnRay(c.ray, t), c.point), c.normal), 0.0, 1e-12);
        }
    }
    const ViewRay slanted{{1, 2, 3}, {2, 0, -4}};
    EXPECT_NEAR_VEC(pointOnRay(slanted, 0.5), (Vec3d{2, 2, 1}), 1e-12);
}

// The middle pixel of a view with an odd number of pixels each way looks straight down the line
// of sight, from the near plane (3 cm) to the far (800 cm): a pixel stands for its centre.
TEST_F(StudioInputTest, TheMiddlePixelsRayIsTheLineOfSight) {
    Projection odd = view();
    odd.viewport[2] = 801;
    odd.viewport[3] = 601;
    const ViewRay ray = rayThroughPixel(odd, 400, 300);
    const Vec3d eye = eyePosition(input().camera, scene.viewDirection);
    const Vec3d sight = unitOf(minus(input().camera.centre, eye));
    EXPECT_NEAR_VEC(ray.from,
                    (Vec3d{eye.x + 3 * sight.x, eye.y + 3 * sight.y, eye.z + 3 * sight.z}), 1e-3);
    const Vec3d farPoint = pointOnRay(ray, 1.0);
    EXPECT_NEAR_VEC(farPoint,
                    (Vec3d{eye.x + 800 * sight.x, eye.y + 800 * sight.y, eye.z + 800 * sight.z}),
                    1e-2);
    EXPECT_LT(offRay(ray, input().camera.centre), 1e-4);
}

// A point seen in a pixel lies on that pixel's ray, wherever in the view it is.
TEST_F(StudioInputTest, APixelsRayPassesThroughWhatItShows) {
    const Vec3d points[] = {{42, 0, 50}, {-30, 140, 10}, {10, -60, 120}, {0, 50, 50}};
    for (const Vec3d& p : points) {
        double wx = 0, wy = 0;
        ASSERT_TRUE(toWindow(view(), p, wx, wy));
        // The pixel whose centre is exactly where p shows (a fractional pixel, as the maths
        // takes it).
        const ViewRay ray = rayThroughPixel(view(), wx - 0.5, wy - 0.5);
        EXPECT_LT(offRay(ray, p), 1e-4) << p.x << ", " << p.y << ", " << p.z;
    }
}

// --- target drags -------------------------------------------------------------------------------

TEST_F(StudioInputTest, APressOnAMarkerFindsTheNearerTarget) {
    int x = 0, y = 0;
    pixelOf(targetInWorld(scene, 1), x, y);
    EXPECT_EQ(targetUnder(scene, view(), x, y), 1);
    EXPECT_EQ(targetUnder(scene, view(), x + int(kGrabRadius) + 2, y), 0);
    pixelOf(targetInWorld(scene, 2), x, y);
    EXPECT_EQ(targetUnder(scene, view(), x, y), 2);

    // Arm 2's target moved in front of arm 1's, on the same line of sight: the nearer one wins,
    // and then the other once they change places.
    const Vec3d eye = eyePosition(input().camera, scene.viewDirection);
    const Vec3d t1 = targetInWorld(scene, 1);
    const Vec3d between{(t1.x + eye.x) / 2, (t1.y + eye.y) / 2, (t1.z + eye.z) / 2};
    setTargetFromWorld(scene, 2, between);
    pixelOf(t1, x, y);
    EXPECT_EQ(targetUnder(scene, view(), x, y), 2);
    setTargetFromWorld(scene, 2, t1);
    setTargetFromWorld(scene, 1, between);
    EXPECT_EQ(targetUnder(scene, view(), x, y), 1);
}

TEST_F(StudioInputTest, ADragMovesTheTargetWithThePointerAtItsDepth) {
    const Vec3d eye = eyePosition(input().camera, scene.viewDirection);
    const Vec3d sight = unitOf(minus(input().camera.centre, eye));
    for (int arm = 1; arm <= 2; ++arm) {
        SCOPED_TRACE(arm);
        const Vec3d start = targetInWorld(scene, arm);
        double sx = 0, sy = 0;
        ASSERT_TRUE(toWindow(view(), start, sx, sy));
        int x = 0, y = 0;
        pixelOf(start, x, y);

        TargetDrag drag;
        beginDrag(drag, scene, arm, view(), x, y, false);
        dragTo(drag, scene, view(), x + 40, y - 25, false);
        const Vec3d moved = targetInWorld(scene, arm);
        double mx = 0, my = 0;
        ASSERT_TRUE(toWindow(view(), moved, mx, my));
        EXPECT_NEAR(mx, sx + 40, 0.01);
        EXPECT_NEAR(my, sy - 25, 0.01);
        EXPECT_NEAR(dotOf(minus(moved, eye), sight), dotOf(minus(start, eye), sight), 1e-3)
            << "the drag plane faces the camera";

        // Shift pressed during the drag: the target stays where it is, then goes along the line
        // of sight, nearer for the pointer going down.
        dragTo(drag, scene, view(), x + 40, y - 25, true);
        EXPECT_NEAR_VEC(targetInWorld(scene, arm), moved, 1e-4);
        dragTo(drag, scene, view(), x + 40, y + 5, true);
        const Vec3d step = minus(targetInWorld(scene, arm), moved);
        EXPECT_LT(dotOf(step, sight), -1.0) << "30 pixels down bring it nearer";
        EXPECT_NEAR(lengthOf(step), std::fabs(dotOf(step, sight)), 1e-6) << "along the sight";
    }
}

TEST_F(StudioInputTest, ADraggedTargetStaysWithinItsFieldsRange) {
    int x = 0, y = 0;
    pixelOf(targetInWorld(scene, 2), x, y);
    TargetDrag drag;
    beginDrag(drag, scene, 2, view(), x, y, true);
    dragTo(drag, scene, view(), x, y - 200000, true); // far up: away along the line of sight
    for (float v : {scene.arm2Target.x, scene.arm2Target.y, scene.arm2Target.z}) {
        EXPECT_LE(std::fabs(v), kTargetLimit);
    }
    EXPECT_EQ(scene.arm2Target.x, -kTargetLimit) << "the eye looks along -x: the far side";
}

// --- what the panels take and what reaches the view -------------------------------------------

// Who has the keyboard when a key comes: the 3-D view (nothing clicked yet, or the last click was
// in it), a field being edited, or the panels since a click on them that took no field.
enum class Keyboard { view, field, panels };

TEST_F(StudioInputTest, KeysReachTheViewOnlyWhileItHasTheKeyboard) {
    const struct {
        const char* what;
        bool special;
        int key, modifiers;
        std::function<bool(const Studio&)> done; // the key's effect, seen in the state
        bool anywhere;                           // it acts whatever the last click was on
    } cases[] = {
        {"a jog key", false, '1', 0, [](const Studio& s) { return s.scene.arm1Angles[S1] == 2.0f; },
         false},
        {"a view key", false, 'y', 0, [](const Studio& s) { return s.scene.viewDirection == 0; },
         false},
        {"Front", false, 'f', 0, [](const Studio& s) { return s.input.camera.azimuth == 0; },
         false},
        {"the headlight", false, 'h', 0, [](const Studio& s) { return !s.input.camera.headlight; },
         false},
        {"the help", false, '?', 0, [](const Studio& s) { return s.help.open(); }, false},
        {"Home", true, GLUT_KEY_HOME, 0,
         [](const Studio& s) { return s.input.camera.azimuth == homeCamera().azimuth; }, false},
        {"a target key", true, GLUT_KEY_LEFT, 0,
         [](const Studio& s) { return s.scene.arm1Target.y == -0.1f; }, false},
        {"an orientation key", true, GLUT_KEY_LEFT, kModShift,
         [](const Studio& s) { return s.scene.handOrientation[0] == -0.5f; }, false},
        {"a picture", true, GLUT_KEY_F12, 0, [](const Studio& s) { return s.pictureRequested; },
         true},
        {"the help key", true, GLUT_KEY_F1, 0, [](const Studio& s) { return s.help.open(); }, true},
        {"undo", false, 26, kModCtrl,
         [](const Studio& s) { return s.scene.arm2Angles[S1] == 0.0f; }, true},
    };
    for (const auto& c : cases) {
        for (Keyboard keyboard : {Keyboard::view, Keyboard::field, Keyboard::panels}) {
            SCOPED_TRACE(std::string(c.what) + ", keyboard " + std::to_string(int(keyboard)));
            resetSceneState();
            Studio fresh(scene);
            fresh.input.camera.azimuth = 1.0; // away from Home and Front
            // One step to undo: arm 2's S1 from 0 to 5.
            settleHistory(fresh, false);
            scene.arm2Angles[S1] = 5.0f;
            settleHistory(fresh, false);
            if (keyboard == Keyboard::panels) {
                // A press and release over a panel, on no field.
                studioMouseButton(fresh, GLUT_LEFT_BUTTON, true, 100, 100, 0, 1000, true);
                studioMouseButton(fresh, GLUT_LEFT_BUTTON, false, 100, 100, 0, 1050, true);
            }
            const bool uiHasKeyboard = keyboard == Keyboard::field;
            testing::internal::CaptureStdout();
            if (c.special) {
                studioSpecialKey(fresh, c.key, c.modifiers, uiHasKeyboard);
            } else {
                studioKey(fresh, static_cast<unsigned char>(c.key), c.modifiers, uiHasKeyboard);
            }
            const std::string printed = testing::internal::GetCapturedStdout();
            // F1 and F12 act even while a field is edited; undo leaves that to the field.
            const bool field = c.special && c.anywhere;
            EXPECT_EQ(c.done(fresh), keyboard == Keyboard::view ||
                                         (keyboard == Keyboard::panels && c.anywhere) ||
                                         (keyboard == Keyboard::field && field));
            const bool withheld = keyboard == Keyboard::panels && !c.anywhere;
            EXPECT_EQ(printed.find(" not taken: the panels have the keyboard since the click on "
                                   "them; click in the 3-D view to give it back\n") !=
                          std::string::npos,
                      withheld)
                << printed;
        }
    }
}

// The keyboard goes with each click: to the panels with one on them (any button), back to the
// view with one in it; the log names each key withheld.
TEST_F(StudioInputTest, EachClickGivesTheKeyboardToWhatItWasOn) {
    int ms = 1000;
    const auto click = [&](int button, bool overPanel) {
        ms += 1000; // never a double-click
        studioMouseButton(studio, button, true, 50, 50, 0, ms, overPanel);
        studioMouseButton(studio, button, false, 50, 50, 0, ms + 10, overPanel);
    };
    const auto jogs = [&](const char* keys) {
        testing::internal::CaptureStdout();
        for (const char* k = keys; *k != 0; ++k) {
            studioKey(studio, static_cast<unsigned char>(*k), 0, false);
        }
        const std::string printed = testing::internal::GetCapturedStdout();
        std::string said;
        for (size_t at = printed.find("Key "); at != std::string::npos;
             at = printed.find("Key ", at + 1)) {
            said += printed.substr(at + 4, printed.find(' ', at + 4) - at - 4);
        }
        return said;
    };
    EXPECT_EQ(jogs("1"), "");
    EXPECT_EQ(scene.arm1Angles[S1], 2.0f) << "nothing clicked yet: the view has the keys";
    click(GLUT_LEFT_BUTTON, true);
    EXPECT_EQ(jogs("1111"), "1111");
    click(GLUT_RIGHT_BUTTON, true);
    EXPECT_EQ(jogs("30"), "30");
    studioWheel(input(), 1, 500, 300, false);
    EXPECT_EQ(jogs("1"), "1") << "the wheel over the view is no click";
    EXPECT_EQ(scene.arm1Angles[S1], 2.0f);
    EXPECT_EQ(scene.arm1Angles[S2], 0.0f);
    click(GLUT_MIDDLE_BUTTON, false);
    EXPECT_EQ(jogs("1"), "");
    EXPECT_EQ(scene.arm1Angles[S1], 4.0f) << "a click in the view gives the keys back";
    click(GLUT_LEFT_BUTTON, true);
    click(GLUT_LEFT_BUTTON, false);
    EXPECT_EQ(jogs("1"), "");
    EXPECT_EQ(scene.arm1Angles[S1], 6.0f);
}

// Edits of every kind, each followed by the frames the window draws after an event (which settle
// the history unless a gesture holds it): each edit is one step, undone and redone to the exact
// numbers, however many events it took.
TEST_F(StudioInputTest, EveryKindOfEditIsOneUndoStep) {
    const auto settle = [&] { settleHistory(studio, false); };
    int tx = 0, ty = 0;
    const struct {
        const char* what;
        std::function<void()> edit;
    } edits[] = {
        {"a jog key", [&] { studioKey(studio, '2', 0, false); }},
        {"an arm 2 jog", [&] { studioKey(studio, '"', kModShift, false); }},
        {"a target key", [&] { studioSpecialKey(studio, GLUT_KEY_UP, kModCtrl, false); }},
        {"a hand key", [&] { studioSpecialKey(studio, GLUT_KEY_RIGHT, kModShift, false); }},
        {"a drag of target 1, over several events",
         [&] {
             pixelOf(targetInWorld(scene, 1), tx, ty);
             studioMouseButton(studio, GLUT_LEFT_BUTTON, true, tx, ty, 0, 5000, false);
             for (int step = 1; step <= 3; ++step) {
                 settle();
                 studioMotion(studio, tx + 10 * step, ty, 0);
             }
             settle();
             studioMouseButton(studio, GLUT_LEFT_BUTTON, false, tx + 30, ty, 0, 5300, false);
         }},
        {"a solve, pass by pass",
         [&] {
             studio.solves.setPassMilliseconds(0);
             studio.solves.startSolve(1);
             while (studio.solves.solveRunning(0)) {
                 settle();
                 studio.solves.stepSolves();
             }
         }},
        {"a panel's slider held over frames",
         [&] {
             for (float v : {10.0f, 20.0f, 30.0f}) {
                 scene.arm2Angles[E1] = v;
                 settleHistory(studio, true);
             }
         }},
        {"arm 2 reset to upright", [&] { scene.arm2Angles = JointAngles{}; }},
    };
    testing::internal::CaptureStdout();
    settle();
    std::vector<Pose> states{currentPose(scene)};
    for (const auto& e : edits) {
        e.edit();
        settle();
        settle(); // a second frame changes nothing
        states.push_back(currentPose(scene));
        EXPECT_FALSE(sameSnapshot(states.back(), states[states.size() - 2])) << e.what;
        EXPECT_EQ(studio.history.undoable(), states.size() - 1) << e.what;
    }
    for (size_t back = states.size() - 1; back > 0; --back) {
        SCOPED_TRACE(edits[back - 1].what);
        ASSERT_TRUE(undoEdit(studio));
        EXPECT_TRUE(sameSnapshot(currentPose(scene), states[back - 1]));
        settle();
    }
    EXPECT_FALSE(undoEdit(studio));
    for (size_t forward = 1; forward < states.size(); ++forward) {
        SCOPED_TRACE(edits[forward - 1].what);
        ASSERT_TRUE(redoEdit(studio));
        EXPECT_TRUE(sameSnapshot(currentPose(scene), states[forward]));
        settle();
    }
    EXPECT_FALSE(redoEdit(studio));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Undone; 0 more steps to undo\n"), std::string::npos);
    EXPECT_NE(printed.find("Nothing to redo\n"), std::string::npos);
}

// Undo while a solve runs stops it, keeps the passes it ran as a step, and goes back before it.
TEST_F(StudioInputTest, UndoDuringASolveStopsItAndGoesBackBeforeIt) {
    testing::internal::CaptureStdout();
    settleHistory(studio, false);
    const Pose before = currentPose(scene);
    studio.solves.setPassMilliseconds(0);
    scene.arm1Target = Vec3f{60, 20, 40};
    studio.solves.startSolve(1);
    studio.solves.stepSolves();
    studio.solves.stepSolves();
    settleHistory(studio, false);
    ASSERT_TRUE(studio.solves.solveRunning(1));
    const Pose stopped = currentPose(scene);
    const bool undone = undoEdit(studio);
    const bool stillRunning = studio.solves.solveRunning(0);
    const Pose undoneTo = currentPose(scene);
    const bool redone = redoEdit(studio);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(undone);
    EXPECT_FALSE(stillRunning);
    EXPECT_TRUE(sameSnapshot(undoneTo, before));
    ASSERT_TRUE(redone);
    EXPECT_TRUE(sameSnapshot(currentPose(scene), stopped));
}

TEST_F(StudioInputTest, EscapeAndF1WorkTheHelp) {
    studio.help.setOpen(true);
    studioKey(studio, 27, 0, true);
    EXPECT_TRUE(studio.help.open()) << "a field being edited takes Escape";
    studioKey(studio, 27, kModCtrl, false);
    EXPECT_TRUE(studio.help.open()) << "Ctrl+[ is not Escape";
    studioKey(studio, 27, 0, false);
    EXPECT_FALSE(studio.help.open());
    studioSpecialKey(studio, GLUT_KEY_F1, 0, true);
    EXPECT_TRUE(studio.help.open()) << "F1 opens the help whatever has the keyboard";
    studioSpecialKey(studio, GLUT_KEY_F1, 0, true);
    EXPECT_FALSE(studio.help.open());

    // Escape stops a running solve first, and leaves the help as it is.
    studio.help.setOpen(true);
    studio.solves.startSolve(1);
    testing::internal::CaptureStdout();
    studioKey(studio, 27, 0, false);
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(studio.solves.solveRunning(1));
    EXPECT_TRUE(studio.help.open());
}

// Each studio keeps its own help, camera and drags: one made after another has none of its input,
// and keys sent to either leave the other as it was.
TEST_F(StudioInputTest, EachStudioKeepsItsOwnInput) {
    studioKey(studio, '?', 0, false);
    studioKey(studio, 'h', 0, false);
    studioWheel(studio.input, 1, 100, 100, false);
    Studio other(scene);
    EXPECT_FALSE(other.help.open());
    EXPECT_TRUE(other.help.hintShown());
    EXPECT_TRUE(other.input.camera.headlight);
    EXPECT_EQ(other.input.camera.distance, homeCamera().distance);
    studioKey(other, 'f', 0, false);
    EXPECT_EQ(other.input.camera.azimuth, 0);
    EXPECT_EQ(studio.input.camera.azimuth, homeCamera().azimuth);
    EXPECT_TRUE(studio.help.open());
    EXPECT_FALSE(studio.help.hintShown());
    EXPECT_FALSE(studio.input.camera.headlight);
}

TEST_F(StudioInputTest, PressesOverThePanelLeaveTheView) {
    const Camera start = input().camera;
    studioMouseButton(studio, GLUT_LEFT_BUTTON, true, 100, 100, 0, 1000, true);
    studioMotion(studio, 160, 130, 0);
    studioMouseButton(studio, GLUT_LEFT_BUTTON, false, 160, 130, 0, 1100, true);
    studioWheel(input(), 1, 100, 100, true);
    EXPECT_EQ(input().camera.azimuth, start.azimuth);
    EXPECT_EQ(input().camera.distance, start.distance);

    studioMouseButton(studio, GLUT_LEFT_BUTTON, true, 100, 100, 0, 2000, false);
    studioMotion(studio, 160, 130, 0);
    studioMouseButton(studio, GLUT_LEFT_BUTTON, false, 160, 130, 0, 2100, false);
    EXPECT_NEAR(input().camera.azimuth, start.azimuth - 60 * 0.003, 1e-12);
    studioWheel(input(), 1, 100, 100, false);
    EXPECT_NEAR(input().camera.distance, start.distance * 0.85, 1e-9);
}

TEST_F(StudioInputTest, APressOnATargetDragsItAndTheReleaseReportsIt) {
    int x = 0, y = 0;
    pixelOf(targetInWorld(scene, 1), x, y);
    const Camera start = input().camera;
    studioMouseButton(studio, GLUT_LEFT_BUTTON, true, x, y, 0, 1000, false);
    ASSERT_EQ(input().target.arm, 1);
    studioMotion(studio, x, y + 30, 0);
    EXPECT_LT(scene.arm1Target.z, 50.0f) << "pointer down: the target goes down";
    EXPECT_EQ(input().camera.azimuth, start.azimuth) << "a drag is not an orbit";

    testing::internal::CaptureStdout();
    studioMouseButton(studio, GLUT_LEFT_BUTTON, false, 500, 50, 0, 1200, true); // over the panel
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(input().target.arm, 0) << "a release ends the drag wherever it is";
    char expected[96];
    std::snprintf(expected, sizeof expected, "Target 1 dragged to (%.2f, %.2f, %.2f) cm\n",
                  double(scene.arm1Target.x), double(scene.arm1Target.y),
                  double(scene.arm1Target.z));
    EXPECT_EQ(printed, expected);
}

} // namespace
