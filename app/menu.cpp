// SPDX-License-Identifier: Apache-2.0
// The pop-up menu on the middle mouse button. All menus share menuSelect, which dispatches on
// the entry's value; the menu is built once and never changed (no check marks on the toggles).
#include "app/menu.hpp"

#include <GL/glut.h>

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

} // namespace

MenuApi glutMenuApi() {
    return {glutCreateMenuCall, glutAddMenuEntryCall, glutAddSubMenuCall, glutAttachMenuCall};
}

void buildMenu() {
    buildMenu(glutMenuApi());
}

void buildMenu(const MenuApi& api) {
    // Sub-menus first; the main menu is created last, so it is current when attached.
    const int show = api.createMenu(menuSelect);
    api.addEntry("Model", kToggleModel);
    api.addEntry("Axes", kToggleAxes);
    api.addEntry("CCD Axes", kToggleCcdAxes);

    const int view = api.createMenu(menuSelect);
    api.addEntry("Y - up ", kViewYUp);
    api.addEntry("Z - up ", kViewZUp);
    api.addEntry("X - up ", kViewXUp);

    const int goTo = api.createMenu(menuSelect);
    api.addEntry("Last Proxy Pos", kLastProxyPos);

    const int action = api.createMenu(menuSelect);
    api.addEntry("Position at Target (@)", kPositionAtTarget);
    api.addEntry("Print Angles (#)", kPrintAngles);
    api.addEntry("Print Matrices / Move End Proxy (.)", kPrintMatrices);
    api.addEntry("Read Angles from [ri10vod.txt] (g)", kReadAngles);

    api.createMenu(menuSelect);
    api.addSubMenu("Hide/Show", show);
    api.addSubMenu("View Direction  ", view);
    api.addSubMenu("GoTo", goTo);
    api.addSubMenu("Action", action);
    api.addEntry("Reset", kReset);
    api.addEntry("Toggle Interactive Target Tracking", kToggleInteractive);
    api.addEntry("Toggle Continuous Tracking (Phantom)", kToggleContinuous);
    api.addEntry("Quit", kQuit);
    api.attachToButton(GLUT_MIDDLE_BUTTON);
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
