// SPDX-License-Identifier: Apache-2.0
// The pop-up menu: the tree buildMenu creates, every value menuSelect dispatches, and a choice
// that runs only where the pointer is on its entry.
#include <GL/glut.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/arm_solves.hpp"
#include "app/menu.hpp"
#include "app/scene_state.hpp"
#include "kinematics/ccd_solver.hpp"
#include "tests/support/gl_window.hpp"
#include "tests/support/work_dir.hpp"

using namespace tolvane;

namespace {

// A recording of the menu calls, one line per call.
std::vector<std::string> calls;
// Numbers the recorded menus from 1 after a test sets it to 0, standing in for the identifiers
// GLUT would hand out.
int menusCreated = 0;
void (*recordedCallback)(int) = nullptr;

// Increments before writing the line, so the number recorded and the number returned agree and a
// later "sub" line can be matched to the menu it opens. Each call overwrites recordedCallback,
// which therefore ends up holding the callback of the last menu created.
int recordCreate(void (*callback)(int)) {
    recordedCallback = callback;
    calls.push_back("menu " + std::to_string(++menusCreated));
    return menusCreated;
}
// The brackets make spaces at the end of a label visible in a comparison, as in "[Y - up ]".
void recordEntry(const char* label, int value) {
    calls.push_back("entry [" + std::string(label) + "] " + std::to_string(value));
}
void recordSubMenu(const char* label, int menu) {
    calls.push_back("sub [" + std::string(label) + "] menu " + std::to_string(menu));
}
void recordAttach(int button) {
    calls.push_back("attach " + std::to_string(button));
}

// Counts calls of the redraw hook; SetUp puts it back to 0, so a test sees only its own redraws.
int redraws = 0;
void countRedraw() {
    ++redraws;
}
// Returns at once, so that an animated solve does not spend time waiting between its steps.
void noPause(int) {}

// Runs each test on the scene of SceneTest with solver hooks that count redraws and skip pauses.
// The hooks are set after the base set-up and cleared before the base tear-down, so they are in
// place only while a scene is.
class MenuTest : public test::SceneTest {
  protected:
    void SetUp() override {
        test::SceneTest::SetUp();
        redraws = 0;
        SolverHooks hooks;
        hooks.redraw = countRedraw;
        hooks.pause = noPause;
        setSolverHooks(hooks);
    }
    void TearDown() override {
        // Empty hooks replace the counting ones, so that no solve after this test calls into this
        // fixture's functions.
        setSolverHooks({});
        test::SceneTest::TearDown();
    }
};

// The order is part of what is checked: a sub-menu entry needs the number of a menu that already
// exists, and GLUT attaches whichever menu is current, so the attach has to follow the main menu's
// creation.
TEST_F(MenuTest, BuildsTheSubMenusFirstThenTheMainMenuOnTheMiddleButton) {
    // The recording is global and outlives a test, so both the lines and the numbering start
    // afresh here.
    calls.clear();
    menusCreated = 0;
    buildMenu({recordCreate, recordEntry, recordSubMenu, recordAttach});
    const std::vector<std::string> want = {
        "menu 1",
        "entry [Model] 100",
        "entry [Axes] 104",
        "entry [CCD Axes] 114",
        "menu 2",
        "entry [Y - up ] 101",
        "entry [Z - up ] 102",
        "entry [X - up ] 103",
        "menu 3",
        "entry [Last Proxy Pos] 112",
        "menu 4",
        "entry [Position at Target (@)] 115",
        "entry [Print Angles (#)] 109",
        "entry [Print Matrices / Move End Proxy (.)] 111",
        "entry [Read Angles from [ri10vod.txt] (g)] 117",
        "menu 5",
        "sub [Hide/Show] menu 1",
        "sub [View Direction  ] menu 2",
        "sub [GoTo] menu 3",
        "sub [Action] menu 4",
        "entry [Reset] 110",
        "entry [Toggle Interactive Target Tracking] 116",
        "entry [Toggle Continuous Tracking (Phantom)] 118",
        "entry [Quit] 666",
        "attach " + std::to_string(GLUT_MIDDLE_BUTTON),
    };
    EXPECT_EQ(calls, want);
    // Only the last callback is kept, so this compares the main menu's, menu 5 in the list above.
    EXPECT_EQ(recordedCallback, &menuSelect);
}

// Builds the menus through GLUT itself and counts the entries there. GLUT reports the count of the
// current menu, and creating a menu makes it current, so right after buildMenu the main menu is
// the one asked about.
TEST_F(MenuTest, GlutMenuHoldsTheEntriesOfEachMenu) {
    const int before = glutGetMenu();
    buildMenu();
    const int main = glutGetMenu();
    // A changed current menu shows that one was really created, so the counts below are not those
    // of a menu left by earlier code.
    ASSERT_NE(main, before);
    EXPECT_EQ(glutGet(GLUT_MENU_NUM_ITEMS), 8);
    // The sub-menus were created just before the main menu, in order.
    const int items[4] = {3, 3, 1, 4};
    for (int i = 0; i < 4; ++i) {
        // Relies on consecutive identifiers: with the main menu at 5, i = 0 to 3 picks menus 1 to
        // 4.
        glutSetMenu(main - 4 + i);
        EXPECT_EQ(glutGet(GLUT_MENU_NUM_ITEMS), items[i]) << "sub-menu " << i;
    }
    glutSetMenu(main);
    // Takes the menu off the window's middle button again, undoing the attachment buildMenu made.
    glutDetachMenu(GLUT_MIDDLE_BUTTON);
}

// Choosing each value twice tells a toggle from a plain set: showModel has to go 1, 0, 1 and the
// other flags 0, 1, 0.
TEST_F(MenuTest, TogglesFlipTheirFlagsBackAndForth) {
    const struct {
        int value;
        // A pointer to member, so one loop can read a different field of the scene for each case.
        int SceneState::*flag;
        int start;
    } cases[] = {
        {100, &SceneState::showModel, 1},          {104, &SceneState::showAxes, 0},
        {114, &SceneState::showCcdAxes, 0},        {116, &SceneState::interactiveTracking, 0},
        {118, &SceneState::continuousTracking, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(scene.*c.flag, c.start);
        menuSelect(c.value);
        EXPECT_EQ(scene.*c.flag, 1 - c.start);
        menuSelect(c.value);
        EXPECT_EQ(scene.*c.flag, c.start);
    }
}

TEST_F(MenuTest, ViewEntriesPickTheUpAxis) {
    // The values do not map in numeric order onto the axes: 102 gives 1 and 103 gives 2. The last
    // case repeats 101 so that it is seen to bring the view back to 0 from another axis.
    const int cases[][2] = {{101, 0}, {103, 2}, {102, 1}, {101, 0}};
    for (const auto& c : cases) {
        menuSelect(c[0]);
        EXPECT_EQ(scene.viewDirection, c[1]) << c[0];
    }
}

TEST_F(MenuTest, LastProxyPosBeforeAnyPrintoutZeroesArm1) {
    for (int j = 0; j < 7; ++j) {
        // Gives the joints 10 to 16, none of them 0, so a joint the entry missed would show.
        scene.arm1Angles[j] = 10.0f + j;
        scene.arm2Angles[j] = 3;
    }
    menuSelect(112);
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(scene.arm1Angles[j], 0.0f) << j;
        EXPECT_EQ(scene.arm2Angles[j], 3.0f) << j;
    }
    // After a printout has saved a pose, the entry returns arm 1 to it.
    for (int j = 0; j < 7; ++j) {
        // Writes the saved pose straight into the scene instead of running a printout; the joints
        // get 0 down to -30, all different from joint to joint, so a mixed-up order would show.
        scene.lastProxyAngles[j] = -5.0f * j;
    }
    menuSelect(112);
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(scene.arm1Angles[j], -5.0f * j) << j;
    }
}

// Every field is first moved to a value of its own, so that both what Reset restores and what it
// must leave alone can be seen. The saved pose stays at 8, which means "Last Proxy Pos" can still
// bring it back after a Reset.
TEST_F(MenuTest, ResetRestoresArm1TheEndProxyAndTheHandOnly) {
    for (int j = 0; j < 7; ++j) {
        scene.arm1Angles[j] = 12;
        scene.arm2Angles[j] = -4;
        scene.lastProxyAngles[j] = 8;
    }
    scene.endProxy = {1, 2, 3};
    scene.handOrientation[0] = 5;
    scene.handOrientation[1] = -6;
    scene.handOrientation[2] = 7;
    scene.arm1Target = {30, 1, 2};
    scene.arm2Target = {31, 3, 4};
    scene.cameraDistance = 90;
    scene.cameraAzimuth = 1.5;
    scene.viewDirection = 2;
    scene.showAxes = 1;
    scene.interactiveTracking = 1;

    menuSelect(110);

    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(scene.arm1Angles[j], 0.0f) << j;
        EXPECT_EQ(scene.arm2Angles[j], -4.0f) << j;
        EXPECT_EQ(scene.lastProxyAngles[j], 8.0f) << j;
    }
    // The end proxy goes back to 20 on the x axis, not to the origin.
    EXPECT_EQ(scene.endProxy.x, 20.0f);
    EXPECT_EQ(scene.endProxy.y, 0.0f);
    EXPECT_EQ(scene.endProxy.z, 0.0f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scene.handOrientation[i], 0.0f) << i;
    }
    EXPECT_EQ(scene.arm1Target.x, 30.0f);
    EXPECT_EQ(scene.arm2Target.x, 31.0f);
    EXPECT_EQ(scene.cameraDistance, 90.0);
    EXPECT_EQ(scene.cameraAzimuth, 1.5);
    EXPECT_EQ(scene.viewDirection, 2);
    EXPECT_EQ(scene.showAxes, 1);
    EXPECT_EQ(scene.interactiveTracking, 1);
}

// Pins the column format: one decimal in a width of five, so -90.0 fills its column and 0.0 is
// padded. The float 0.05f lies slightly above 0.05 and so prints as 0.1.
TEST_F(MenuTest, PrintAnglesWritesTheAngleLine) {
    scene.arm1Angles[S1] = -90;
    scene.arm1Angles[W2] = 0.05f;
    testing::internal::CaptureStdout();
    menuSelect(109);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Angles: [S1=-90.0 S2=  0.0 S3=  0.0] [E1=  0.0 E2=  0.0] [W1=  0.0 W2=  0.1]\n");
}

TEST_F(MenuTest, PrintMatricesRequestsTheTransformPrintout) {
    menuSelect(111);
    EXPECT_EQ(scene.printTransformsRequest, 1);
}

// The file is written into a temporary working directory, and its seven numbers go to the joints
// in index order: 30 to joint 1, 60 to joint 3 and 45 to joint 5.
TEST_F(MenuTest, ReadAnglesLoadsTheFileOfTheWorkingDirectory) {
    const test::ScopedWorkDir dir("tolvane-menu");
    ASSERT_TRUE(dir.ok());
    ASSERT_TRUE(dir.writeFile("ri10vod.txt", "0 30 0 60 0 45 0\n"));

    menuSelect(117);

    const float want[7] = {0, 30, 0, 60, 0, 45, 0};
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(scene.arm1Angles[j], want[j]) << j;
    }
}

TEST_F(MenuTest, PositionAtTargetSolvesBothArmsAnimated) {
    testing::internal::CaptureStdout();
    menuSelect(115);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string head = "CCD Algorithm - Solved in ";
    const size_t first = out.find(head);
    ASSERT_NE(first, std::string::npos) << out;
    // Searching from one character past the first report finds a second one, if there is one.
    EXPECT_NE(out.find(head, first + 1), std::string::npos) << "one report per arm";
    EXPECT_GT(redraws, 1);
    // An S2 other than 0 in each arm shows that the solved angles were stored in the scene and not
    // just reported.
    EXPECT_NE(scene.arm1Angles[S2], 0.0f);
    EXPECT_NE(scene.arm2Angles[S2], 0.0f);
}

TEST_F(MenuTest, UnknownValuesAreIgnored) {
    // Takes values next to the used ones and in the gaps between them; 665 and 667 enclose Quit's
    // 666, which would end the whole test program if it were matched too loosely.
    for (int value : {0, 99, 105, 113, 119, 665, 667, -1}) {
        menuSelect(value);
    }
    const SceneState start;
    EXPECT_EQ(scene.showModel, start.showModel);
    EXPECT_EQ(scene.viewDirection, start.viewDirection);
    EXPECT_EQ(scene.printTransformsRequest, 0);
    EXPECT_EQ(scene.interactiveTracking, 0);
    EXPECT_EQ(scene.continuousTracking, 0);
    EXPECT_EQ(scene.endProxy.x, 20.0f);
}

TEST_F(MenuTest, QuitExitsWithCodeZero) {
    // The threadsafe style starts the test program again for the child process instead of carrying
    // on in a bare fork of one that already has a window open. The exit happens in that child, so
    // this process goes on.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(menuSelect(666), testing::ExitedWithCode(0), "");
}

// Labels ten pixels a character wide: the main menu is 36 * 10 + 8 = 368 pixels wide ("Toggle
// Continuous Tracking (Phantom)"), 8 * 25 + 4 = 204 tall; "Hide/Show" opens a sub-menu of
// 8 * 10 + 8 = 88 by 3 * 25 + 4 = 79 pixels ("CCD Axes") beside its first row.
int tenPixelsACharacter(const char* label) {
    // A fixed width per character keeps the expected pixel positions independent of any font.
    return 10 * int(std::string(label).size());
}

// Entries 25 pixels high with 10-pixel arrows on a 1000 x 800 screen.
MenuMetrics testMetrics() {
    MenuMetrics metrics;
    metrics.entryHeight = 25;
    metrics.arrowWidth = 10;
    // The screen size decides when a menu has to move: one 368 wide opened at x = 950 would pass
    // 1000, and one 204 tall opened at y = 700 would pass 800.
    metrics.screenWidth = 1000;
    metrics.screenHeight = 800;
    return metrics;
}

// A choice of `value` with the menu opened at `open` and the pointer at `pointer`.
struct PointedChoice {
    const char* what;
    // Where the pointer was when the menu opened; near a screen edge this is not the menu's top
    // left corner.
    ScreenPoint open;
    int value;
    ScreenPoint pointer;
    bool runs;
};

// Uses two toggles as probes, since their flags show whether the choice was carried out.
TEST_F(MenuTest, AChoiceRunsOnlyWithThePointerOnItsEntry) {
    const MenuMetrics metrics = testMetrics();
    const MenuTreeLayout layout = menuLayout(tenPixelsACharacter);
    const int interactive = 116; // "Toggle Interactive Target Tracking", the sixth entry
    const int axes = 104;        // "Axes", the second entry of "Hide/Show"
    // Rows start 2 pixels below the menu's top and are 25 high, so the sixth entry of a menu at y
    // = 100 covers 227 to 251, and 239 is near its middle. In x the menu covers 100 to 467, which
    // makes 468 the first pixel outside it and the first of the sub-menu. Opened at 950, the menu
    // covers 582 to 949 and its sub-menu 494 to 581.
    const PointedChoice cases[] = {
        {"on its row", {100, 100}, interactive, {200, 100 + 2 + 5 * 25 + 12}, true},
        {"far from the menu", {100, 100}, interactive, {900, 700}, false},
        {"on the row above", {100, 100}, interactive, {200, 100 + 2 + 4 * 25 + 12}, false},
        {"on the menu's left border", {100, 100}, interactive, {101, 239}, false},
        {"past the menu's right edge", {100, 100}, interactive, {100 + 368, 239}, false},
        {"in the sub-menu", {100, 100}, axes, {100 + 368 + 30, 100 + 2 + 25 + 12}, true},
        {"in the main menu, not the sub-menu", {100, 100}, axes, {200, 139}, false},
        // At the right edge of the screen the menu opens left of the pointer, and the sub-menu
        // left of the menu.
        {"moved left, on its row", {950, 100}, interactive, {950 - 368 + 30, 239}, true},
        {"moved left, right of the pointer", {950, 100}, interactive, {960, 239}, false},
        {"sub-menu on the left", {950, 100}, axes, {950 - 368 - 88 + 30, 139}, true},
        {"sub-menu not on the right", {950, 100}, axes, {960, 139}, false},
        // At the bottom it opens above the pointer.
        {"moved up, on its row", {100, 700}, interactive, {200, 700 - 204 + 2 + 5 * 25 + 12}, true},
        {"moved up, below the pointer", {100, 700}, interactive, {200, 750}, false},
    };
    for (const PointedChoice& c : cases) {
        // Both flags are cleared for each case because the entries toggle: a second choice that
        // ran would otherwise turn the flag back to 0 and look like one that did not.
        scene.interactiveTracking = 0;
        scene.showAxes = 0;
        menuChosenAt(c.value, layout, metrics, c.open, c.pointer);
        const int ran = c.value == interactive ? scene.interactiveTracking : scene.showAxes;
        EXPECT_EQ(ran, c.runs ? 1 : 0) << c.what;
    }
}

TEST_F(MenuTest, TheMenusAreaAndAPlainEntryAreWhereTheMenusOpen) {
    const MenuMetrics metrics = testMetrics();
    const MenuTreeLayout layout = menuLayout(tenPixelsACharacter);
    const ScreenPoint open{100, 100};
    // Edges are inclusive at the left and top and exclusive at the right and bottom. The point
    // (468, 303) is off the menus although the sub-menu starts at x = 468, because the sub-menu
    // reaches down only to y = 178.
    const struct {
        ScreenPoint point;
        bool onMenus;
    } points[] = {
        {{100, 100}, true},             // the main menu's corner, where it opened
        {{100 + 367, 100 + 203}, true}, // its opposite corner
        {{100 + 368, 100 + 203}, false},
        {{99, 150}, false},
        {{100 + 368 + 87, 100 + 78}, true}, // "Hide/Show"'s sub-menu, beside the first entry
        {{100 + 368 + 88, 100 + 40}, false},
        {{900, 700}, false},
    };
    for (const auto& p : points) {
        EXPECT_EQ(pointOnMenus(layout, metrics, open, p.point), p.onMenus)
            << p.point.x << ", " << p.point.y;
    }
    // "Reset", the first entry that is not a sub-menu's, is the fifth.
    const ScreenPoint plain = pointOnPlainEntry(layout, metrics, open);
    // Asks pointerOnEntry about the point instead of comparing pixels, so any point on Reset's row
    // will do.
    EXPECT_TRUE(pointerOnEntry(layout, metrics, open, 110, plain));
}

TEST_F(MenuTest, QuitChosenBesideTheMenuDoesNotExit) {
    MenuMetrics metrics;
    metrics.entryHeight = 25;
    metrics.arrowWidth = 10;
    // A larger screen than testMetrics gives, so that the far click at (1100, 800) lies on it and
    // the menu opens unmoved at (450, 320).
    metrics.screenWidth = 2000;
    metrics.screenHeight = 1200;
    const MenuTreeLayout layout = menuLayout(tenPixelsACharacter);
    // Where GLUT finds Quit for a click that far from a menu opened at (450, 320).
    menuChosenAt(666, layout, metrics, {450, 320}, {1100, 800});
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The call above passes simply by returning, since a Quit that ran would have ended the
    // program there. Here the pointer is on Quit's row, which covers y = 497 to 521, at 498, and
    // the same value must exit.
    EXPECT_EXIT(menuChosenAt(666, layout, metrics, {450, 320}, {500, 320 + 2 + 7 * 25 + 1}),
                testing::ExitedWithCode(0), "");
}

} // namespace
