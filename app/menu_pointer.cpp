// SPDX-License-Identifier: Apache-2.0
// The menu's GLUT callbacks, which make a choice count only where the pointer is on it.
//
// GLUT (freeglut 3.4) hit-tests a button event in the viewer's window by comparing the event's
// window coordinates with the menu's screen position, so a click in the scene, far from the
// open menu, can land on an entry (Quit among them); and while the button that opened the menu
// is held, the window keeps the pointer, so the release of a press-drag-release over an entry
// is hit-tested the same wrong way and chooses nothing. Events that reach the menu's own
// windows are hit-tested right. So when the menu opens, the pointer is let go, and the release
// reaches the menu window under it; every button event that still reaches the window is given,
// as the X library reads it in, window coordinates at which GLUT finds what the event means
// (coordinatesForGlut); and every choice is checked against where the button event that made
// it happened, on the menu laid out as GLUT lays it out from where it opened. GLUT does not
// hand that event to its callbacks, so the button events are noted as they are read in, and
// the one GLUT is handling is the latest of them no longer in the queue.
#include <GL/freeglut.h>

#include "app/menu.hpp"

#include <cmath>
#include <cstdlib>
#include <deque>

// Last: Xlib's macros (None, Bool, Status) would clash with names above.
#include <GL/glx.h>
#include <X11/Xlibint.h>
#include <X11/extensions/XInput2.h>

namespace tolvane {

namespace {

// The font GLUT draws its menus in.
void* const kMenuFont = GLUT_BITMAP_HELVETICA_18;

int menuLabelWidth(const char* label) {
    return glutBitmapLength(kMenuFont, reinterpret_cast<const unsigned char*>(label));
}

// Where a button event happened on the screen, as the X library read it in.
struct ButtonEvent {
    ScreenPoint at;
};

// How the X library turns a button event as read from the server into an XEvent: a core event,
// or an input extension (XI2) event, as GLUT selects them where the server has the extension.
using WireToEvent = Bool (*)(Display*, XEvent*, xEvent*);
using WireToCookie = Bool (*)(Display*, XGenericEventCookie*, xEvent*);

// What the callbacks share: the X connection, the menu's layout and where it last opened, and
// the button events read in lately.
struct MenuPointer {
    Display* display = nullptr;
    MenuTreeLayout layout;
    MenuMetrics metrics;
    ScreenPoint openedAt;
    WireToEvent readPress = nullptr;   // the X library's own, for ButtonPress
    WireToEvent readRelease = nullptr; // and for ButtonRelease
    int inputExtension = -1;           // the XI2 extension's major opcode; -1: none
    WireToCookie readInput = nullptr;  // the input extension's own, for its events
    Window window = 0;                 // the viewer's window
    bool open = false;                 // the menu is open
    std::deque<ButtonEvent> buttons;   // the latest last, at most kNotedButtons
};

// How many button events are kept; far more than are ever queued at once.
constexpr size_t kNotedButtons = 64;

MenuPointer& menuPointer() {
    static MenuPointer pointer;
    return pointer;
}

// Notes where a button event happened.
void noteButton(MenuPointer& p, ScreenPoint at) {
    p.buttons.push_back({at});
    if (p.buttons.size() > kNotedButtons) {
        p.buttons.pop_front();
    }
}

// The window coordinates GLUT is to see for a button event in the viewer's window at screen
// point `at` while the menu is open. GLUT compares an event's window coordinates with the menu's
// screen position, as if the window sat at the screen's corner; so the event is given
// coordinates at which GLUT finds what the event means:
// - a press, which is always off the menus (over them it goes to a menu window): off every
//   menu, so that GLUT closes the menu (and opens no new one);
// - a release over the menus (the window still held the pointer since the press that opened
//   the menu) or where the menu opened (the end of the click that opened it): its screen point,
//   so that GLUT finds the entry under it, or nothing and keeps the menu open;
// - any other release, off the menus, as when the button held since the menu opened is let go
//   in the scene: a point GLUT takes for an entry, so that it closes the menu; the choice is
//   dropped, since the event was not on that entry.
ScreenPoint coordinatesForGlut(const MenuPointer& p, bool press, ScreenPoint at) {
    const int nearOpening = 4; // pixels
    if (press) {
        return {-1, -1};
    }
    if (pointOnMenus(p.layout, p.metrics, p.openedAt, at) ||
        (std::abs(at.x - p.openedAt.x) <= nearOpening &&
         std::abs(at.y - p.openedAt.y) <= nearOpening)) {
        return at;
    }
    return pointOnPlainEntry(p.layout, p.metrics, p.openedAt);
}

// Reads a button event in as the X library does, and notes where it happened. Runs inside the
// X library, so it calls none of it.
Bool readButton(Display* display, XEvent* event, xEvent* wire) {
    MenuPointer& p = menuPointer();
    const bool press = (wire->u.u.type & 0x7f) == ButtonPress;
    const WireToEvent read = press ? p.readPress : p.readRelease;
    const Bool kept = read != nullptr ? read(display, event, wire) : False;
    if (kept) {
        XButtonEvent& b = event->xbutton;
        noteButton(p, {b.x_root, b.y_root});
        if (b.window == p.window && p.open) {
            const ScreenPoint glut =
                coordinatesForGlut(p, b.type == ButtonPress, {b.x_root, b.y_root});
            b.x = glut.x;
            b.y = glut.y;
        }
    }
    return kept;
}

// Whether an input extension event of type `evtype` is a button's.
bool inputButton(int evtype) {
    return evtype == XI_ButtonPress || evtype == XI_ButtonRelease;
}

// Reads an input extension event in as the X library does, and notes where a button event
// happened. Runs inside the X library, so it calls none of it.
Bool readInputEvent(Display* display, XGenericEventCookie* cookie, xEvent* wire) {
    MenuPointer& p = menuPointer();
    const Bool kept = p.readInput != nullptr ? p.readInput(display, cookie, wire) : False;
    if (kept && inputButton(cookie->evtype) && cookie->data != nullptr) {
        XIDeviceEvent* e = static_cast<XIDeviceEvent*>(cookie->data);
        const ScreenPoint at{int(std::floor(e->root_x)), int(std::floor(e->root_y))};
        noteButton(p, at);
        if (e->event == p.window && p.open) {
            const ScreenPoint glut = coordinatesForGlut(p, cookie->evtype == XI_ButtonPress, at);
            e->event_x = glut.x;
            e->event_y = glut.y;
        }
    }
    return kept;
}

// Counts the button events in the queue (and leaves every event there).
Bool countButton(Display*, XEvent* event, XPointer arg) {
    const MenuPointer& p = menuPointer();
    const bool core = event->type == ButtonPress || event->type == ButtonRelease;
    const bool input = event->type == GenericEvent &&
                       event->xcookie.extension == p.inputExtension &&
                       inputButton(event->xcookie.evtype);
    if (core || input) {
        ++*reinterpret_cast<size_t*>(arg);
    }
    return False;
}

// Where the button event GLUT is handling happened: the latest read in that is no longer
// queued. False when it is not known (nothing read in, or more queued than kept).
bool handledButton(MenuPointer& p, ScreenPoint& at) {
    size_t queued = 0;
    XEvent unused;
    XCheckIfEvent(p.display, &unused, countButton, reinterpret_cast<XPointer>(&queued));
    if (p.buttons.size() <= queued) {
        return false;
    }
    at = p.buttons[p.buttons.size() - queued - 1].at;
    return true;
}

// Where the pointer is on the screen; false when it cannot be told (another screen).
bool pointerPosition(Display* display, ScreenPoint& at) {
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
        p.open = true;
        // The grab of the button held since the menu opened ends, so that its release goes to
        // the window under the pointer: the menu's, when it is let go over an entry.
        XUngrabPointer(p.display, CurrentTime);
    } else if (status == GLUT_MENU_NOT_IN_USE) {
        p.open = false;
    }
}

// GLUT menu callback, for every menu. Where no button event has been noted (the X library
// reads them in some other way), the pointer's place stands for the event's.
void menuChosen(int value) {
    MenuPointer& p = menuPointer();
    ScreenPoint at;
    if (p.display != nullptr && (handledButton(p, at) || pointerPosition(p.display, at))) {
        menuChosenAt(value, p.layout, p.metrics, p.openedAt, at);
    }
}

} // namespace

void buildMenu() {
    MenuPointer& p = menuPointer();
    p.display = glXGetCurrentDisplay();
    p.window = glXGetCurrentDrawable();
    p.layout = menuLayout(menuLabelWidth);
    p.metrics.entryHeight = glutBitmapHeight(kMenuFont) + p.metrics.border;
    p.metrics.arrowWidth = menuLabelWidth("_");
    p.metrics.screenWidth = glutGet(GLUT_SCREEN_WIDTH);
    p.metrics.screenHeight = glutGet(GLUT_SCREEN_HEIGHT);
    if (p.display != nullptr) {
        p.readPress = XESetWireToEvent(p.display, ButtonPress, readButton);
        p.readRelease = XESetWireToEvent(p.display, ButtonRelease, readButton);
        int event = 0, error = 0;
        if (XQueryExtension(p.display, "XInputExtension", &p.inputExtension, &event, &error)) {
            p.readInput = XESetWireToEventCookie(p.display, p.inputExtension, readInputEvent);
        } else {
            p.inputExtension = -1;
        }
    }
    glutMenuStatusFunc(menuStatus);
    buildMenu(glutMenuApi(), menuChosen);
}

} // namespace tolvane
