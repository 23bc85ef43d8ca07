// SPDX-License-Identifier: Apache-2.0
// The message box: an Xlib window of its own with its own event loop, so it works whether or
// not GLUT's main loop is running.
#include "haptics/message_box.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>

namespace tolvane {

namespace {

// Takes over the showing of messages when set; null means the X window.
MessagePresenter presenter = nullptr;

// Pixel positions relative to the window's top left corner. textY is the baseline of the text, not
// its top, as XDrawString expects.
struct Layout {
    int width, height;
    int textX, textY;
    int buttonX, buttonY, buttonW, buttonH;
};

// Stacks one line of text over a centred button. Without a font it assumes 8 pixels per character:
// 10 characters are 80 wide, the window takes the minimum of 240, the text starts at x = 80 with
// its baseline at 36, the button's top is at 66 and the height is 110.
Layout layoutFor(XFontStruct* font, const char* text) {
    const int textWidth = font != nullptr ? XTextWidth(font, text, int(std::strlen(text)))
                                          : 8 * int(std::strlen(text));
    const int lineHeight = font != nullptr ? font->ascent + font->descent : 14;
    Layout l{};
    l.width = textWidth + 60 < 240 ? 240 : textWidth + 60;
    l.textX = (l.width - textWidth) / 2;
    l.textY = 24 + (font != nullptr ? font->ascent : 12);
    l.buttonW = 80;
    l.buttonH = 28;
    l.buttonX = (l.width - l.buttonW) / 2;
    l.buttonY = l.textY + lineHeight + 16;
    l.height = l.buttonY + l.buttonH + 16;
    return l;
}

// Repaints the whole window, so the same call serves exposure and both button states; a pressed
// button gets a second outline 2 pixels further in.
void draw(Display* d, Window w, GC gc, XFontStruct* font, const Layout& l, const char* text,
          bool pressed) {
    XClearWindow(d, w);
    XDrawString(d, w, gc, l.textX, l.textY, text, int(std::strlen(text)));
    XDrawRectangle(d, w, gc, l.buttonX, l.buttonY, unsigned(l.buttonW), unsigned(l.buttonH));
    if (pressed) {
        XDrawRectangle(d, w, gc, l.buttonX + 2, l.buttonY + 2, unsigned(l.buttonW - 4),
                       unsigned(l.buttonH - 4));
    }
    const char* ok = "OK";
    const int okWidth = font != nullptr ? XTextWidth(font, ok, 2) : 16;
    const int okAscent = font != nullptr ? font->ascent : 12;
    XDrawString(d, w, gc, l.buttonX + (l.buttonW - okWidth) / 2,
                l.buttonY + (l.buttonH + okAscent) / 2 - 1, ok, 2);
    // Sends the drawing out at once instead of leaving it in Xlib's output buffer.
    XFlush(d);
}

// The right and bottom edges are excluded: a button at x = 80, 80 wide, takes 80 to 159.
bool insideButton(const Layout& l, int x, int y) {
    return x >= l.buttonX && x < l.buttonX + l.buttonW && y >= l.buttonY &&
           y < l.buttonY + l.buttonH;
}

void setAtomProperty(Display* d, Window w, const char* property, const char* value) {
    Atom p = XInternAtom(d, property, False);
    Atom v = XInternAtom(d, value, False);
    // Xlib reads format 32 data as an array of longs, also where a long has 64 bits; an Atom has
    // that size, so its address can be passed directly.
    XChangeProperty(d, w, p, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&v), 1);
}

} // namespace

void showMessageBox(const char* text) {
    if (presenter != nullptr) {
        presenter(text);
    } else {
        showXMessageBox(text);
    }
}

// Replaces the presenter for later messages; null brings the X window back.
void setMessagePresenter(MessagePresenter p) {
    presenter = p;
}

// Blocks the caller until the box is dismissed. Without a display the text goes to stderr and the
// call returns at once.
void showXMessageBox(const char* text) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        std::fprintf(stderr, "%s\n", text);
        return;
    }
    const int screen = DefaultScreen(d);
    // A null font is allowed: the layout falls back to fixed estimates and the graphics context
    // keeps its default font.
    XFontStruct* font = XLoadQueryFont(d, "fixed");
    const Layout l = layoutFor(font, text);
    const int x = (DisplayWidth(d, screen) - l.width) / 2;
    const int y = (DisplayHeight(d, screen) - l.height) / 2;

    const Window w =
        XCreateSimpleWindow(d, RootWindow(d, screen), x, y, unsigned(l.width), unsigned(l.height),
                            1, BlackPixel(d, screen), WhitePixel(d, screen));
    // Events are selected before the window is mapped, so the first Expose, which triggers the
    // first drawing, is not missed.
    XSelectInput(d, w, ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask);
    // A fixed-size dialog without a caption; found by its class.
    XSizeHints size{};
    size.flags = PPosition | PMinSize | PMaxSize;
    size.x = x;
    size.y = y;
    // Equal minimum and maximum sizes ask the window manager not to let the user resize the
    // window.
    size.min_width = size.max_width = l.width;
    size.min_height = size.max_height = l.height;
    XSetWMNormalHints(d, w, &size);
    char resName[] = "tolvane-message";
    char resClass[] = "TolvaneMessage";
    XClassHint hint{resName, resClass};
    XSetClassHint(d, w, &hint);
    // Both properties are set before mapping, since the window manager reads them when the window
    // is mapped.
    setAtomProperty(d, w, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG");
    setAtomProperty(d, w, "_NET_WM_STATE", "_NET_WM_STATE_MODAL");
    // With this protocol the close button arrives as a ClientMessage. Without it the window
    // manager may cut the connection, and Xlib then ends the process.
    Atom deleteWindow = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w, &deleteWindow, 1);

    XGCValues values{};
    values.foreground = BlackPixel(d, screen);
    values.background = WhitePixel(d, screen);
    unsigned long mask = GCForeground | GCBackground;
    if (font != nullptr) {
        values.font = font->fid;
        // XCreateGC reads only the fields named in the mask, so the font is added only when one
        // was loaded.
        mask |= GCFont;
    }
    GC gc = XCreateGC(d, w, mask, &values);
    XMapRaised(d, w);

    bool pressed = false;
    bool done = false;
    while (!done) {
        XEvent e;
        XNextEvent(d, &e);
        switch (e.type) {
        case Expose:
            // Exposures come in a series that counts down; drawing waits for the last, with count
            // 0.
            if (e.xexpose.count == 0) {
                draw(d, w, gc, font, l, text, pressed);
            }
            break;
        case ButtonPress:
            if (e.xbutton.button == Button1 && insideButton(l, e.xbutton.x, e.xbutton.y)) {
                pressed = true;
                draw(d, w, gc, font, l, text, pressed);
            }
            break;
        case ButtonRelease:
            // The click counts only if it was pressed and released on the button; dragging off
            // before the release cancels it. X keeps sending the pointer's events here while the
            // button is held, so a release outside the window arrives too.
            if (e.xbutton.button == Button1 && pressed) {
                done = insideButton(l, e.xbutton.x, e.xbutton.y);
                pressed = false;
                draw(d, w, gc, font, l, text, pressed);
            }
            break;
        case KeyPress: {
            // Index 0 is the key without modifiers, so Shift makes no difference.
            const KeySym key = XLookupKeysym(&e.xkey, 0);
            done = key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space;
            break;
        }
        case ClientMessage:
            done = Atom(e.xclient.data.l[0]) == deleteWindow;
            break;
        default:
            break;
        }
    }

    // The font, graphics context and window belong to this connection, so they are released before
    // it is closed.
    XFreeGC(d, gc);
    if (font != nullptr) {
        XFreeFont(d, font);
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
}

} // namespace tolvane
