// SPDX-License-Identifier: Apache-2.0
// The pointer's ray through the view and its meeting with a plane.
#include "studio/view_ray.hpp"

#include <cmath>

namespace tolvane::studio {

namespace {

double dot(const Vec3d& a, const Vec3d& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

} // namespace

double pixelCentre(double pixel) {
    return pixel + 0.5;
}

ViewRay rayThroughPixel(const Projection& view, double x, double y) {
    const double cx = pixelCentre(x), cy = pixelCentre(y);
    const Vec3d nearP = fromWindow(view, cx, cy, 0.0);
    const Vec3d farP = fromWindow(view, cx, cy, 1.0);
    return {nearP, Vec3d{farP.x - nearP.x, farP.y - nearP.y, farP.z - nearP.z}};
}

bool meetPlane(const ViewRay& ray, const Vec3d& point, const Vec3d& normal, double& t) {
    const double along = dot(ray.along, normal);
    if (std::fabs(along) < 1e-12) {
        return false;
    }
    const Vec3d toPoint{point.x - ray.from.x, point.y - ray.from.y, point.z - ray.from.z};
    t = dot(toPoint, normal) / along;
    return true;
}

Vec3d pointOnRay(const ViewRay& ray, double t) {
    return {ray.from.x + t * ray.along.x, ray.from.y + t * ray.along.y,
            ray.from.z + t * ray.along.z};
}

} // namespace tolvane::studio
