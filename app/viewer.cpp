// Start-up and exit of the viewer.
#include "app/viewer.hpp"

#include <GL/glut.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/frame_loop.hpp"
#include "app/input.hpp"
#include "app/menu.hpp"
#include "app/scene_state.hpp"
#include "haptics/haptic_session.hpp"
#include "kinematics/ccd_solver.hpp"

namespace tolvane {

namespace {

void pauseMilliseconds(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

int runViewer(int argc, char** argv) {
    glutInit(&argc, argv);
    glutInitWindowPosition(400, 300);
    glutInitWindowSize(800, 600);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Tolvane");

    glutDisplayFunc(display);
    glutReshapeFunc(reshape);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(specialKey);
    glutIdleFunc(display);
    glutMotionFunc(mouseMotion);
    glutMouseFunc(mouseButton);

    // An animated solve redraws the whole scene after every pass and then waits.
    SolverHooks hooks;
    hooks.redraw = display;
    hooks.pause = pauseMilliseconds;
    setSolverHooks(hooks);

    buildMenu();
    scene.hapticsActive = startHaptics();

    glutMainLoop();
    std::printf("Program Ended\n");
    return 0;
}

void exitViewer() {
    if (scene.hapticsActive > 0) {
        stopHaptics();
    }
    std::exit(0);
}

} // namespace tolvane
