// SPDX-License-Identifier: Apache-2.0
// Double-precision matrix kit; see matrix4d.hpp for the conventions.
#include "haptics/matrix4d.hpp"

#include <cmath>

namespace tolvane {

void matrix4dIdentity(Matrix4d& m) {
    for (int i = 0; i < 16; ++i) {
        // The diagonal r = c of element 4c + r is 5r, so the multiples of 5 (0, 5, 10, 15) get the
        // ones.
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
    }
}

// In column-vector terms this is second times first. With first a translation by 1 in x and second
// a scale by 2, element 12 is 1 * 2 = 2, so the origin lands at 2; with the operands swapped it is
// 1.
Matrix4d matrix4dMultiply(const Matrix4d& first, const Matrix4d& second) {
    // The product is built in its own storage, so either operand may alias the destination of
    // the caller's assignment.
    Matrix4d product;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                sum += first[4 * i + k] * second[4 * k + j];
            }
            product[4 * i + j] = sum;
        }
    }
    return product;
}

Vec4d matrix4dTransform(const Matrix4d& m, const Vec4d& v) {
    const double in[4] = {v.x, v.y, v.z, v.w};
    double out[4];
    for (int i = 0; i < 4; ++i) {
        // Elements 12 to 14 are weighted by w: a point with w = 1 picks up the translation, a
        // direction with w = 0 does not.
        out[i] = m[i] * in[0] + m[4 + i] * in[1] + m[8 + i] * in[2] + m[12 + i] * in[3];
    }
    return {out[0], out[1], out[2], out[3]};
}

Vec3d matrix4dTransformPoint(const Matrix4d& m, const Vec3d& p) {
    const Vec4d h = matrix4dTransform(m, {p.x, p.y, p.z, 1.0});
    // For an affine matrix (elements 3, 7, 11 zero and 15 one) w is 1 and the division changes
    // nothing.
    const double invW = 1.0 / h.w;
    return {h.x * invW, h.y * invW, h.z * invW};
}

Matrix4d matrix4dTranslation(const Vec3d& v) {
    Matrix4d m;
    matrix4dIdentity(m);
    m[12] = v.x;
    m[13] = v.y;
    m[14] = v.z;
    return m;
}

Matrix4d matrix4dScale(const Vec3d& v) {
    Matrix4d m;
    matrix4dIdentity(m);
    m[0] = v.x;
    m[5] = v.y;
    m[10] = v.z;
    return m;
}

// Factors the matrix, then solves for the inverse one column at a time. Reading element order as
// rows works on the transpose, but the result is written in the same layout, so the two
// transpositions cancel. The source is copied before any write to result, so both may be the same
// matrix.
bool matrix4dInvert(const Matrix4d& source, Matrix4d& result) {
    // Working rows: the source row followed by the identity row, so the row exchanges of the
    // pivoting carry the right-hand sides along.
    double a[4][8];
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k) {
            a[i][k] = source[4 * i + k];
            a[i][4 + k] = (i == k) ? 1.0 : 0.0;
        }
    }

    // Crout-style LU: unit lower triangle below the diagonal, upper triangle on and above it.
    for (int j = 0; j < 4; ++j) {
        int best = j;
        // Starts below any absolute value, so a zero candidate is still accepted and the zero test
        // is left to the pivot.
        double bestValue = -1.0;
        for (int i = j; i < 4; ++i) {
            double candidate = a[i][j];
            for (int k = 0; k < j; ++k) {
                // Earlier columns are subtracted only now, so candidates must be reduced before
                // they are compared. For a first column 0, -3, 2, 1 the row with -3 wins and moves
                // to the top.
                candidate -= a[i][k] * a[k][j];
            }
            if (std::fabs(candidate) > bestValue) {
                bestValue = std::fabs(candidate);
                best = i;
            }
        }
        if (best != j) {
            // All eight entries move: the multipliers already stored on the left and the
            // right-hand sides must stay with their row.
            for (int k = 0; k < 8; ++k) {
                const double t = a[j][k];
                a[j][k] = a[best][k];
                a[best][k] = t;
            }
        }
        for (int k = 0; k < j; ++k) {
            a[j][j] -= a[j][k] * a[k][j];
        }
        const double pivot = a[j][j];
        for (int i = j + 1; i < 4; ++i) {
            // The last column has no rows below it, so a zero in its pivot is not seen here but in
            // the back substitution.
            if (pivot == 0.0) {
                return false;
            }
            double lower = a[i][j];
            for (int k = 0; k < j; ++k) {
                lower -= a[i][k] * a[k][j];
            }
            a[i][j] = lower / pivot;
            for (int k = 0; k < j; ++k) {
                // Here i serves as a column index: the same pass completes row j of the upper
                // triangle, which later columns read.
                a[j][i] -= a[j][k] * a[k][i];
            }
        }
    }

    for (int c = 0; c < 4; ++c) {
        // Forward substitution, top down; the lower triangle has a unit diagonal, so nothing is
        // divided.
        for (int i = 0; i < 4; ++i) {
            double y = a[i][4 + c];
            for (int k = 0; k < i; ++k) {
                y -= a[i][k] * result[4 * k + c];
            }
            result[4 * i + c] = y;
        }
        // Back substitution, bottom up: entries below row i are already final, those above still
        // hold the forward values.
        for (int i = 3; i >= 0; --i) {
            if (a[i][i] == 0.0) {
                return false;
            }
            double x = result[4 * i + c];
            for (int k = i + 1; k < 4; ++k) {
                x -= a[i][k] * result[4 * k + c];
            }
            result[4 * i + c] = x / a[i][i];
        }
    }
    return true;
}

Matrix4dInverse matrix4dInverse(const Matrix4d& m) {
    Matrix4dInverse inverse;
    // A zero matrix fails in the factorization and leaves this identity whole; a zero last pivot
    // is found after elements 0, 4, 8 and 12 were overwritten. The matrix is an inverse only when
    // ok is true.
    matrix4dIdentity(inverse.matrix);
    inverse.ok = matrix4dInvert(m, inverse.matrix);
    return inverse;
}

void vec3dMin(Vec3d& a, const Vec3d& b) {
    a.x = a.x < b.x ? a.x : b.x;
    a.y = a.y < b.y ? a.y : b.y;
    a.z = a.z < b.z ? a.z : b.z;
}

void vec3dMax(Vec3d& a, const Vec3d& b) {
    a.x = a.x > b.x ? a.x : b.x;
    a.y = a.y > b.y ? a.y : b.y;
    a.z = a.z > b.z ? a.z : b.z;
}

void vec3dDivide(Vec3d& v, double s) {
    if (s == 0.0) {
        return;
    }
    const double inv = 1.0 / s;
    v.x *= inv;
    v.y *= inv;
    v.z *= inv;
}

void boundingBoxExtend(BoundingBox3d& box, const Vec3d& p) {
    // The first point sets both corners, so the default zeros of low and high never pull the box
    // to the origin: a first point (5, 5, 5) gives a box from 5 to 5.
    if (box.empty) {
        box.low = p;
        box.high = p;
    } else {
        vec3dMin(box.low, p);
        vec3dMax(box.high, p);
    }
    // The comparison is strict, so a box of one point, with low equal to high, counts as filled.
    box.empty = box.low.x > box.high.x || box.low.y > box.high.y || box.low.z > box.high.z;
}

} // namespace tolvane
