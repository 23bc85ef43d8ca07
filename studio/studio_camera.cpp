// SPDX-License-Identifier: Apache-2.0
// Orbit camera of the studio and its projection.
#include "studio/studio_camera.hpp"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>

namespace tolvane::studio {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kFieldOfView = 65.0 * kPi / 180.0; // vertical, as the viewer's projection
constexpr double kZoomShare = 0.85;                 // distance kept per wheel notch

// The viewer's start eye and the point it looks at.
const Vec3d kHomeEye{200, 0, 50};
const Vec3d kHomeCentre{0, 50, 50};

// The two horizontal axes and the up axis for an up-axis choice; the orbit formula then matches
// the viewer's for each of its three view directions.
void basis(int viewDirection, Vec3d& h1, Vec3d& h2, Vec3d& up) {
    const Vec3d x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    switch (viewDirection) {
    case 0: // Y up
        h1 = z, h2 = x, up = y;
        break;
    case 2: // X up
        h1 = y, h2 = z, up = x;
        break;
    default: // Z up
        h1 = x, h2 = y, up = z;
        break;
    }
}

// Unit vector from the centre to the eye.
Vec3d eyeDirection(const Camera& c, int viewDirection) {
    Vec3d h1, h2, up;
    basis(viewDirection, h1, h2, up);
    const double ce = std::cos(c.elevation);
    Vec3d d = vec3dAddScaled(Vec3d{}, h1, ce * std::cos(c.azimuth));
    d = vec3dAddScaled(d, h2, ce * std::sin(c.azimuth));
    return vec3dAddScaled(d, up, std::sin(c.elevation));
}

} // namespace

Camera homeCamera() {
    Camera c;
    c.centre = kHomeCentre;
    const Vec3d d = vec3dSub(kHomeEye, kHomeCentre);
    c.distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    c.azimuth = std::atan2(d.y, d.x);
    c.elevation = std::asin(d.z / c.distance);
    return c;
}

void setView(Camera& camera, View view) {
    const bool headlight = camera.headlight;
    camera = homeCamera();
    camera.headlight = headlight;
    switch (view) {
    case View::Home:
        break;
    case View::Front:
        camera.azimuth = 0, camera.elevation = 0;
        break;
    case View::Side:
        camera.azimuth = -kPi / 2, camera.elevation = 0;
        break;
    case View::Top:
        camera.azimuth = 0, camera.elevation = kPi / 2;
        break;
    case View::Iso:
        camera.azimuth = -kPi / 4, camera.elevation = std::atan(1.0 / std::sqrt(2.0));
        break;
    }
}

Vec3d eyePosition(const Camera& camera, int viewDirection) {
    return vec3dAddScaled(camera.centre, eyeDirection(camera, viewDirection), camera.distance);
}

Vec3d upVector(const Camera& camera, int viewDirection) {
    // The derivative of the eye direction by elevation: at right angles to the line of sight.
    Vec3d h1, h2, up;
    basis(viewDirection, h1, h2, up);
    const double se = std::sin(camera.elevation);
    Vec3d u = vec3dAddScaled(Vec3d{}, h1, -se * std::cos(camera.azimuth));
    u = vec3dAddScaled(u, h2, -se * std::sin(camera.azimuth));
    return vec3dAddScaled(u, up, std::cos(camera.elevation));
}

void orbit(Camera& camera, int dx, int dy, bool coarse) {
    // Radians per pixel, as the viewer's orbit drag.
    const double azimuthRate = coarse ? 0.03 : 0.003;
    const double elevationRate = coarse ? 0.04 : 0.004;
    camera.azimuth = std::remainder(camera.azimuth - dx * azimuthRate, 2 * kPi);
    camera.elevation = std::remainder(camera.elevation + dy * elevationRate, 2 * kPi);
}

void pan(Camera& camera, int dx, int dy, int viewportHeight, int viewDirection) {
    if (viewportHeight <= 0) {
        return;
    }
    const double perPixel =
        2.0 * camera.distance * std::tan(kFieldOfView / 2) / double(viewportHeight);
    const Vec3d forward = eyeDirection(camera, viewDirection); // centre to eye
    const Vec3d up = upVector(camera, viewDirection);
    const Vec3d right = vec3dCross(up, forward);
    // The scene follows the pointer: the centre moves the other way.
    camera.centre = vec3dAddScaled(camera.centre, right, -dx * perPixel);
    camera.centre = vec3dAddScaled(camera.centre, up, dy * perPixel);
}

void zoom(Camera& camera, int notches) {
    const double d = camera.distance * std::pow(kZoomShare, double(notches));
    camera.distance = std::clamp(d, kNearestDistance, kFarthestDistance);
}

bool toWindow(const Projection& view, const Vec3d& p, double& x, double& y) {
    // Behind the eye: the eye-space z of the point is not negative.
    const double* m = view.modelview;
    const double eyeZ = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    double wx = 0, wy = 0, wz = 0;
    if (eyeZ >= 0 || gluProject(p.x, p.y, p.z, view.modelview, view.projection, view.viewport, &wx,
                                &wy, &wz) != GL_TRUE) {
        return false;
    }
    x = wx;
    y = double(view.viewport[1] + view.viewport[3]) - wy;
    return true;
}

Vec3d fromWindow(const Projection& view, double x, double y, double depth) {
    Vec3d p;
    const double glY = double(view.viewport[1] + view.viewport[3]) - y;
    gluUnProject(x, glY, depth, view.modelview, view.projection, view.viewport, &p.x, &p.y, &p.z);
    return p;
}

void applyCamera(const Camera& camera, int viewDirection) {
    // The headlight is placed before the view transform, so it stays at the eye.
    const GLfloat headlightPosition[4] = {0.0f, 0.0f, 1.0f, 0.0f};
    const GLfloat headlightDiffuse[4] = {0.4f, 0.4f, 0.45f, 1.0f};
    const GLfloat none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (camera.headlight) {
        glLightfv(GL_LIGHT1, GL_POSITION, headlightPosition);
        glLightfv(GL_LIGHT1, GL_DIFFUSE, headlightDiffuse);
        glLightfv(GL_LIGHT1, GL_AMBIENT, none);
        glLightfv(GL_LIGHT1, GL_SPECULAR, none);
        glEnable(GL_LIGHT1);
    } else {
        glDisable(GL_LIGHT1);
    }
    const Vec3d eye = eyePosition(camera, viewDirection);
    const Vec3d up = upVector(camera, viewDirection);
    gluLookAt(eye.x, eye.y, eye.z, camera.centre.x, camera.centre.y, camera.centre.z, up.x, up.y,
              up.z);
}

Projection readProjection() {
    Projection p;
    glGetDoublev(GL_MODELVIEW_MATRIX, p.modelview);
    glGetDoublev(GL_PROJECTION_MATRIX, p.projection);
    glGetIntegerv(GL_VIEWPORT, p.viewport);
    return p;
}

} // namespace tolvane::studio
