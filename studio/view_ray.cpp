// SPDX-License-Identifier: Apache-2.0
// The pointer's ray through the view and its meeting with a plane.
#include "studio/view_ray.hpp"

#include <cmath>

namespace tolvane::studio {

double pixelCentre(double pixel) {
    return pixel + 0.5;
}

ViewRay rayThroughPixel(const Projection& view, double x, double y) {
    const double cx = pixelCentre(x), cy = pixelCentre(y);
    const Vec3d nearP = fromWindow(view, cx, cy, 0.0);
    // Window depth 0 is the near plane and 1 the far one. The difference is not normalised, which
    // is what makes t run from 0 to 1.
    const Vec3d farP = fromWindow(view, cx, cy, 1.0);
    return {nearP, vec3dSub(farP, nearP)};
}

bool meetPlane(const ViewRay& ray, const Vec3d& point, const Vec3d& normal, double& t) {
    const double along = vec3dDot(ray.along, normal);
    if (std::fabs(along) < 1e-12) {
        return false;
    }
    const Vec3d toPoint = vec3dSub(point, ray.from);
    // Solves (from + t * along - point) . normal = 0. From z = 10 with along z = -20, the plane z
    // = 0 gives -10 / -20 = 0.5.
    t = vec3dDot(toPoint, normal) / along;
    return true;
}

Vec3d pointOnRay(const ViewRay& ray, double t) {
    return vec3dAddScaled(ray.from, ray.along, t);
}

} // namespace tolvane::studio
