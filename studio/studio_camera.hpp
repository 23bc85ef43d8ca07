// SPDX-License-Identifier: Apache-2.0
// The studio's camera: an orbit about a centre that can be panned, zoomed and re-centred, the
// start view and the true Front, Side, Top and Iso views, and the projection between the world
// (cm, z up by default) and window pixels (x right, y down, origin at the top left).
#pragma once

#include "haptics/matrix4d.hpp"

namespace tolvane::studio {

// The orbit: the eye stands `distance` cm from `centre` in the direction that azimuth and
// elevation give about the up axis that the scene's viewDirection picks (0: y, 1: z, 2: x).
struct Camera {
    Vec3d centre{0, 50, 50}; // orbit centre, world frame, cm
    double distance = 0;     // eye to centre, cm
    double azimuth = 0;      // about the up axis, radians
    double elevation = 0;    // above the plane normal to the up axis, radians
    bool headlight = true;   // a second light shines from the eye
};

// The named views; Home is the viewer's start view (eye at (200, 0, 50) looking at (0, 50, 50)).
enum class View { Home, Front, Side, Top, Iso };

// The start view.
Camera homeCamera();
// Turns the camera to `view`; the views other than Home look at the start view's centre from its
// distance, with the given direction: Front from +x, Side from -y, Top from above, Iso between.
void setView(Camera& camera, View view);

// Eye position, world frame, cm, for the up axis `viewDirection` picks.
Vec3d eyePosition(const Camera& camera, int viewDirection);
// Unit up vector of the view (never parallel to the line of sight), world frame.
Vec3d upVector(const Camera& camera, int viewDirection);

// Orbits by a pointer move of (dx, dy) pixels at the viewer's rates (ten times with coarse).
void orbit(Camera& camera, int dx, int dy, bool coarse);
// Moves the centre with the pointer's (dx, dy) pixels, in the plane facing the camera, for a
// view `viewportHeight` pixels high with a 65 degree field of view.
void pan(Camera& camera, int dx, int dy, int viewportHeight, int viewDirection);
// Zooms by `notches` wheel steps (positive: closer), each a fixed share of the distance.
void zoom(Camera& camera, int notches);

// Nearest and farthest orbit distances, cm (the view's depth range is 3 to 800 cm).
constexpr double kNearestDistance = 10.0;
constexpr double kFarthestDistance = 600.0;

// What one drawn frame's camera was: matrices in GL order and the viewport, for gluProject.
struct Projection {
    double modelview[16] = {};  // world to eye
    double projection[16] = {}; // eye to clip
    int viewport[4] = {0, 0, 1, 1};
};

// Window pixel (top-left origin) of world point p; false when p is behind the eye.
bool toWindow(const Projection& view, const Vec3d& p, double& x, double& y);
// World point at window pixel (x, y) and window depth `depth` (0 near plane, 1 far plane).
Vec3d fromWindow(const Projection& view, double x, double y, double depth);

// Applies the view transform to the current modelview matrix and sets the headlight (GL_LIGHT1,
// in eye coordinates, on when camera.headlight); the modelview must be the identity.
void applyCamera(const Camera& camera, int viewDirection);
// Reads the current modelview, projection and viewport back from GL.
Projection readProjection();

} // namespace tolvane::studio
