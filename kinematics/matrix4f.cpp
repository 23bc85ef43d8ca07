// SPDX-License-Identifier: Apache-2.0
// Row-major float matrix kit; see matrix4f.hpp for the conventions.
#include "kinematics/matrix4f.hpp"

#include <cmath>

#include "kinematics/angle_trig.hpp"
#include "kinematics/chain_steps.hpp"

namespace tolvane {

void matrixIdentity(Matrix4f& m) {
    for (int i = 0; i < 16; ++i) {
        // Diagonal elements 0, 5, 10 and 15 are exactly the multiples of 5, because r = c makes 4r
        // + c equal 5r.
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
}

Matrix4f fromGlOrder(const float gl[16]) {
    Matrix4f m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // The indices trade places: the x translation at gl[12] (c = 3, r = 0) lands in m[3].
            m[4 * r + c] = gl[4 * c + r];
        }
    }
    return m;
}

void toGlOrder(const Matrix4f& m, float gl[16]) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            gl[4 * c + r] = m[4 * r + c];
        }
    }
}

void matrixCopy(Matrix4f& dst, const Matrix4f& src) {
    for (int i = 0; i < 16; ++i) {
        dst[i] = src[i];
    }
}

void matrixMultiply(Matrix4f& out, const Matrix4f& a, const Matrix4f& b) {
    // Row by row, the four columns side by side so that the compiler forms them in one vector;
    // each element is still the sum from 0 over k = 0, 1, 2, 3 in order.
    for (int r = 0; r < 4; ++r) {
        // Every sum starts from +0 and so never ends as -0. The shortened products in
        // chain_steps.hpp rely on this start and on the k order to match these results bit for
        // bit.
        float row[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 4; ++k) {
            const float ark = a[4 * r + k];
            for (int c = 0; c < 4; ++c) {
                row[c] += ark * b[4 * k + c];
            }
        }
        for (int c = 0; c < 4; ++c) {
            out[4 * r + c] = row[c];
        }
    }
}

void transformPoint(Vec4f& out, const Matrix4f& m, const Vec4f& v) {
    // A w of 0 drops the translation column, so directions are only turned. Each component is
    // stored before the next row reads v, hence the ban on aliasing.
    out.x = m[0] * v.x + m[1] * v.y + m[2] * v.z + m[3] * v.w;
    out.y = m[4] * v.x + m[5] * v.y + m[6] * v.z + m[7] * v.w;
    out.z = m[8] * v.x + m[9] * v.y + m[10] * v.z + m[11] * v.w;
    out.w = m[12] * v.x + m[13] * v.y + m[14] * v.z + m[15] * v.w;
}

void rotationZ(Matrix4f& m, float degrees) {
    float c, s;
    cosSinDegrees(degrees, c, s);
    matrixIdentity(m);
    m[0] = c;
    m[1] = -s;
    m[4] = s;
    m[5] = c;
}

void rotationY(Matrix4f& m, float degrees) {
    float c, s;
    cosSinDegrees(degrees, c, s);
    matrixIdentity(m);
    m[0] = c;
    // The minus sits below the diagonal here, unlike in rotationZ: 90 degrees takes +z to +x.
    m[2] = s;
    m[8] = -s;
    m[10] = c;
}

void translation(Matrix4f& m, float x, float y, float z) {
    matrixIdentity(m);
    m[3] = x;
    m[7] = y;
    m[11] = z;
}

void invertRotation(const Matrix4f& src, Matrix4f& dst) {
    // Written first so that a singular block leaves the identity; src must therefore be a
    // different matrix from dst.
    matrixIdentity(dst);
    float block[9];
    if (chain::inverseBlock(src, block)) {
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                dst[4 * r + c] = block[3 * r + c];
            }
        }
    }
}

// With a singular block the inverse stays the identity, and d's x, y, z come back unturned.
Vec4f directionInFrame(const Matrix4f& frame, const Vec4f& d) {
    return chain::directionIn(frame, d);
}

// The limit is on the squared length, so vectors shorter than about 3.2e-8 stay as they are.
void normalize3(Vec4f& v) {
    chain::normalize(v);
}

void rotateAboutAxis(Vec4f& v, const Vec4f& axis, float cosA, float sinA) {
    chain::rotateAbout(v, axis, cosA, sinA);
}

} // namespace tolvane
