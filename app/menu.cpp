// SPDX-License-Identifier: Apache-2.0
// The pop-up menu on the middle mouse button. All menus share one callback, which dispatches on
// the entry's value; the menu is built once and never changed (no check marks on the toggles).
#include "app/menu.hpp"

#include <GL/glut.h>

#include <vector>

#include "app/arm_solves.hpp"
#include "app/input.hpp"
#include "app/joint_angle_file.hpp"
#include "app/scene_state.hpp"
#include "app/viewer.hpp"
#include "kinematics/ccd_solver.hpp"

namespace tolvane {

namespace {

// Entry values.
enum MenuValue {
    kToggleModel = 100,
    kViewYUp = 101,
    kViewZUp = 102,
    kViewXUp = 103,
    kToggleAxes = 104,
    kPrintAngles = 109,
    kReset = 110,
    kPrintMatrices = 111,
    kLastProxyPos = 112,
    kToggleCcdAxes = 114,
    kPositionAtTarget = 115,
    kToggleInteractive = 116,
    kReadAngles = 117,
    kToggleContinuous = 118,
    kQuit = 666,
};

int flip(int flag) {
    return flag ? 0 : 1;
}

int glutCreateMenuCall(void (*callback)(int)) {
    return glutCreateMenu(callback);
}
void glutAddMenuEntryCall(const char* label, int value) {
    glutAddMenuEntry(label, value);
}
void glutAddSubMenuCall(const char* label, int menu) {
    glutAddSubMenu(label, menu);
}
void glutAttachMenuCall(int button) {
    glutAttachMenu(button);
}

// The menus in the order they are created: the sub-menus first, the main menu last, so that
// it is current when attached. A sub-menu entry names the sub-menu by its place in this list.
struct MenuItem {
    const char* label;
    int value;        // the value chosen; unused for a sub-menu entry
    int subMenu = -1; // the sub-menu it opens; -1: none
};
const std::vector<std::vector<MenuItem>>& menuItems() {
    static const std::vector<std::vector<MenuItem>> items = {
        {{"Model", kToggleModel}, {"Axes", kToggleAxes}, {"CCD Axes", kToggleCcdAxes}},
        {{"Y - up ", kViewYUp}, {"Z - up ", kViewZUp}, {"X - up ", kViewXUp}},
        {{"Last Proxy Pos", kLastProxyPos}},
        {{"Position at Target (@)", kPositionAtTarget},
         {"Print Angles (#)", kPrintAngles},
         {"Print Matrices / Move End Proxy (.)", kPrintMatrices},
         {"Read Angles from [ri10vod.txt] (g)", kReadAngles}},
        {{"Hide/Show", 0, 0},
         {"View Direction  ", 0, 1},
         {"GoTo", 0, 2},
         {"Action", 0, 3},
         {"Reset", kReset},
         {"Toggle Interactive Target Tracking", kToggleInteractive},
         {"Toggle Continuous Tracking (Phantom)", kToggleContinuous},
         {"Quit", kQuit}},
    };
    return items;
}

} // namespace

MenuApi glutMenuApi() {
    return {glutCreateMenuCall, glutAddMenuEntryCall, glutAddSubMenuCall, glutAttachMenuCall};
}

void buildMenu(const MenuApi& api, void (*callback)(int value)) {
    std::vector<int> ids;
    for (const std::vector<MenuItem>& menu : menuItems()) {
        ids.push_back(api.createMenu(callback));
        for (const MenuItem& item : menu) {
            if (item.subMenu >= 0) {
                api.addSubMenu(item.label, ids[size_t(item.subMenu)]);
            } else {
                api.addEntry(item.label, item.value);
            }
        }
    }
    api.attachToButton(GLUT_MIDDLE_BUTTON);
}

MenuTreeLayout menuLayout(int (*labelWidth)(const char* label)) {
    MenuTreeLayout layout;
    for (const std::vector<MenuItem>& menu : menuItems()) {
        std::vector<LaidOutEntry>& entries = layout.emplace_back();
        for (const MenuItem& item : menu) {
            entries.push_back({labelWidth(item.label), item.value, item.subMenu});
        }
    }
    return layout;
}

void menuChosenAt(int value, const MenuTreeLayout& layout, const MenuMetrics& metrics,
                  ScreenPoint openedAt, ScreenPoint pointer) {
    if (pointerOnEntry(layout, metrics, openedAt, value, pointer)) {
        menuSelect(value);
    }
}

void menuSelect(int value) {
    // Entries that change what is drawn post a redisplay; the idle redraw would show it anyway.
    bool redisplay = true;
    switch (value) {
    case kToggleModel:
        scene.showModel = flip(scene.showModel);
        break;
    case kToggleAxes:
        scene.showAxes = flip(scene.showAxes);
        break;
    case kToggleCcdAxes:
        scene.showCcdAxes = flip(scene.showCcdAxes);
        break;
    case kViewYUp:
        scene.viewDirection = 0;
        break;
    case kViewZUp:
        scene.viewDirection = 1;
        break;
    case kViewXUp:
        scene.viewDirection = 2;
        break;
    case kLastProxyPos:
        scene.arm1Angles = scene.lastProxyAngles;
        break;
    case kReset:
        // Arm 1 and the hand only: arm 2, the targets, the camera and the modes stay.
        scene.arm1Angles = JointAngles{};
        scene.endProxy = Vec3f{20, 0, 0};
        for (float& h : scene.handOrientation) {
            h = 0;
        }
        break;
    case kPositionAtTarget:
        solveArm(1, 1);
        solveArm(2, 1);
        redisplay = false;
        break;
    case kPrintAngles:
        printArm1Angles();
        redisplay = false;
        break;
    case kPrintMatrices:
        scene.printTransformsRequest = 1;
        redisplay = false;
        break;
    case kReadAngles:
        readJointAngleFile();
        redisplay = false;
        break;
    case kToggleInteractive:
        scene.interactiveTracking = flip(scene.interactiveTracking);
        redisplay = false;
        break;
    case kToggleContinuous:
        scene.continuousTracking = flip(scene.continuousTracking);
        redisplay = false;
        break;
    case kQuit:
        exitViewer();
    default:
        redisplay = false;
        break;
    }
    if (redisplay) {
        glutPostRedisplay();
    }
}

} // namespace tolvane
