// SPDX-License-Identifier: Apache-2.0
// The menu's GLUT callbacks, which make a choice count only where the pointer is on it.
//
// GLUT (freeglut 3.4) hit-tests a button event in the viewer's window by comparing the event's
// window coordinates with the menu's screen position, so a click in the scene, far from the
// open menu, can land on an entry (Quit among them); and while the button that opened the menu
// is held, the window keeps the pointer, so the release of a press-drag-release over an entry
// is hit-tested the same wrong way and chooses nothing. Events that reach the menu's own
// windows are hit-tested right. So when the menu opens, the pointer is let go, and the release
// reaches the menu window under it; and every choice is checked against where the pointer is
// when it is made, on the menu laid out as GLUT lays it out from where it opened. (A click in
// the window that GLUT takes for an entry opening a sub-menu reaches no callback: GLUT only
// opens that sub-menu, and the menu stays open until the next click.)
#include <GL/freeglut.h>

#include "app/menu.hpp"

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include <GL/glx.h>

namespace tolvane {

namespace {

// The font GLUT draws its menus in.
void* const kMenuFont = GLUT_BITMAP_HELVETICA_18;

int menuLabelWidth(const char* label) {
    return glutBitmapLength(kMenuFont, reinterpret_cast<const unsigned char*>(label));
}

// What the callbacks share: the X connection, the menu's layout and where it last opened.
struct MenuPointer {
    Display* display = nullptr;
    MenuTreeLayout layout;
    MenuMetrics metrics;
    ScreenPoint openedAt;
};

MenuPointer& menuPointer() {
    static MenuPointer pointer;
    return pointer;
}

// Where the pointer is on the screen; false when it cannot be told (another screen).
bool pointerPosition(Display* display, ScreenPoint& at) {
    if (display == nullptr) {
        return false;
    }
    Window root = 0, child = 0;
    int winX = 0, winY = 0;
    unsigned int buttons = 0;
    return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &at.x, &at.y, &winX,
                         &winY, &buttons) == True;
}

// GLUT menu status callback. GLUT places the menu at the pointer just before it calls this.
void menuStatus(int status, int, int) {
    MenuPointer& p = menuPointer();
    if (status == GLUT_MENU_IN_USE && p.display != nullptr) {
        pointerPosition(p.display, p.openedAt);
        // The grab of the button held since the menu opened ends, so that its release goes to
        // the window under the pointer: the menu's, when it is let go over an entry.
        XUngrabPointer(p.display, CurrentTime);
    }
}

// GLUT menu callback, for every menu.
void menuChosen(int value) {
    MenuPointer& p = menuPointer();
    ScreenPoint pointer;
    if (pointerPosition(p.display, pointer)) {
        menuChosenAt(value, p.layout, p.metrics, p.openedAt, pointer);
    }
}

} // namespace

void buildMenu() {
    MenuPointer& p = menuPointer();
    p.display = glXGetCurrentDisplay();
    p.layout = menuLayout(menuLabelWidth);
    p.metrics.entryHeight = glutBitmapHeight(kMenuFont) + p.metrics.border;
    p.metrics.arrowWidth = menuLabelWidth("_");
    p.metrics.screenWidth = glutGet(GLUT_SCREEN_WIDTH);
    p.metrics.screenHeight = glutGet(GLUT_SCREEN_HEIGHT);
    glutMenuStatusFunc(menuStatus);
    buildMenu(glutMenuApi(), menuChosen);
}

} // namespace tolvane
