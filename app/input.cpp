// Keyboard, special-key and mouse input.
#include "app/input.hpp"

#include <GL/glut.h>

#include "app/viewer.hpp"

namespace tolvane {

void keyboard(unsigned char key, int, int) {
    if (key == 27) {
        exitViewer();
    }
}

void specialKey(int key, int, int) {
    handleSpecialKey(key, glutGetModifiers());
}

void mouseButton(int button, int state, int x, int y) {
    handleMouseButton(button, state, x, y, glutGetModifiers());
}

void mouseMotion(int, int) {}

void handleSpecialKey(int, int) {}

void handleMouseButton(int, int, int, int, int) {}

void resetInputState() {}

} // namespace tolvane
