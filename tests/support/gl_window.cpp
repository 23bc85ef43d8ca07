// SPDX-License-Identifier: Apache-2.0
#include "tests/support/gl_window.hpp"

#include <GL/glut.h>

#include "app/arm_solves.hpp"
#include "app/frame_loop.hpp"
#include "app/scene_state.hpp"
#include "kinematics/forward_kinematics.hpp"

namespace tolvane::test {

namespace {
int testWindow = 0;
void noDisplay() {}
} // namespace

void openTestWindow() {
    if (testWindow != 0) {
        return;
    }
    int argc = 1;
    char name[] = "tolvane-test";
    char* argv[] = {name, nullptr};
    glutInit(&argc, argv);
    // Away from where the viewer (400, 300) and the studio (120, 80, 1680 pixels wide) open, so
    // that end-to-end pixel checks never see it and it never takes their pointer's focus.
    glutInitWindowPosition(1900, 0);
    glutInitWindowSize(800, 600);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    testWindow = glutCreateWindow("Tolvane test");
    glutDisplayFunc(noDisplay);
}

void SceneTest::SetUp() {
    openTestWindow();
    resetSceneState();
    resetKinematicsState();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    reshape(800, 600);
    while (glGetError() != GL_NO_ERROR) {
    }
}

void SceneTest::TearDown() {
    glFinish();
}

void readGlMatrix(unsigned which, float out[16]) {
    glGetFloatv(which, out);
}

} // namespace tolvane::test
