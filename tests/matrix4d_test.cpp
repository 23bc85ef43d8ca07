// SPDX-License-Identifier: Apache-2.0
// The double-precision kit: products and point transforms in GL element order, the pivoting
// inverse on its hard cases, and the in-place vector and box helpers.
#include <gtest/gtest.h>

#include <random>

#include "haptics/matrix4d.hpp"

using namespace tolvane;

namespace {

// Checks the matrix, vector and box helpers against results worked out by hand, and the inverse
// also against the identity. A matrix is sixteen doubles stored column by column, so element 4c +
// r is row r, column c, and a translation sits in elements 12 to 14. fromElements takes its values
// in that same order and needs all sixteen to fill a matrix. The inversion tests go through either
// the form that fills a caller's result or the one that returns a matrix with an ok flag, which
// must be checked before the matrix is used.
Matrix4d fromElements(std::initializer_list<double> values) {
    Matrix4d m;
    int i = 0;
    for (double v : values) {
        m[i++] = v;
    }
    return m;
}

// A tol of 0 demands equal values, which suits cases whose arithmetic on small integers is exact.
// A NaN element fails at any tolerance.
void expectMatrixNear(const Matrix4d& got, const Matrix4d& want, double tol) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(got[i], want[i], tol) << "element " << i;
    }
}

Matrix4d identity() {
    Matrix4d m;
    matrix4dIdentity(m);
    return m;
}

TEST(Matrix4d, MultiplyAppliesFirstThenSecond) {
    // The first operand acts first: the offset (1, 2, 3) is then doubled by the scale, which puts
    // (2, 4, 6) in elements 12 to 14.
    const Matrix4d ts = matrix4dMultiply(matrix4dTranslation({1, 2, 3}), matrix4dScale({2, 2, 2}));
    expectMatrixNear(ts, fromElements({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1}), 0);

    // The other order scales first, so the translation is not scaled.
    const Matrix4d st = matrix4dMultiply(matrix4dScale({2, 2, 2}), matrix4dTranslation({1, 2, 3}));
    // (1, 1, 1) is scaled to (2, 2, 2) and then moved to (3, 4, 5).
    const Vec3d p = matrix4dTransformPoint(st, {1, 1, 1});
    EXPECT_DOUBLE_EQ(p.x, 3);
    EXPECT_DOUBLE_EQ(p.y, 4);
    EXPECT_DOUBLE_EQ(p.z, 5);

    // An operand may also be where the caller stores the product.
    Matrix4d m = matrix4dTranslation({1, 2, 3});
    m = matrix4dMultiply(m, m);
    EXPECT_DOUBLE_EQ(m[12], 2);
    EXPECT_DOUBLE_EQ(m[13], 4);
    EXPECT_DOUBLE_EQ(m[14], 6);
}

TEST(Matrix4d, TransformReadsColumnsAndPointDividesByW) {
    Matrix4d m = identity();
    m[4] = 3;  // row 0, column 1: x gains 3 y
    m[13] = 7; // translation y
    // x = 1 + 3 * 2 = 7 and y = 2 + 7 * 1 = 9; a row-by-row reading of the elements would give
    // other values.
    const Vec4d v = matrix4dTransform(m, {1, 2, 3, 1});
    EXPECT_DOUBLE_EQ(v.x, 7);
    EXPECT_DOUBLE_EQ(v.y, 9);
    EXPECT_DOUBLE_EQ(v.z, 3);
    EXPECT_DOUBLE_EQ(v.w, 1);

    Matrix4d half = identity();
    // The bottom right element makes w = 2, so the point (2, -4, 6) comes back halved.
    half[15] = 2;
    const Vec3d p = matrix4dTransformPoint(half, {2, -4, 6});
    EXPECT_DOUBLE_EQ(p.x, 1);
    EXPECT_DOUBLE_EQ(p.y, -2);
    EXPECT_DOUBLE_EQ(p.z, 3);
}

TEST(Matrix4dInvert, AllZeroFailsBeforeWritingTheResult) {
    Matrix4d result;
    for (int i = 0; i < 16; ++i) {
        // Distinct non-zero marks, 100 to 115, make any write visible, even one that stores zeros.
        result[i] = 100 + i;
    }
    EXPECT_FALSE(matrix4dInvert(Matrix4d{}, result));
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(result[i], 100 + i) << "element " << i;
    }
}

TEST(Matrix4dInvert, AxisExchangeWithZeroFirstElementNeedsThePivot) {
    // The first pivot is 0, so elimination has to exchange rows before it can divide. Swapping x
    // and y twice changes nothing, so the matrix is its own inverse.
    const Matrix4d swapXY = fromElements({0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const Matrix4dInverse inv = matrix4dInverse(swapXY);
    ASSERT_TRUE(inv.ok);
    expectMatrixNear(inv.matrix, swapXY, 0);
}

TEST(Matrix4dInvert, RankDeficientFails) {
    // Second row twice the first (rows are r, columns c at 4c + r).
    Matrix4d m = identity();
    const double row0[4] = {1, 2, 3, 4};
    for (int c = 0; c < 4; ++c) {
        m[4 * c + 0] = row0[c];
        // Row 1 becomes 2, 4, 6, 8. The factor of 2 cancels exactly, so elimination leaves a true
        // zero row and not a rounding residue that could pass for a pivot.
        m[4 * c + 1] = 2 * row0[c];
    }
    EXPECT_FALSE(matrix4dInverse(m).ok);
}

TEST(Matrix4dInvert, RandomWellConditionedTimesInverseIsIdentity) {
    // The fixed seed gives the same matrices on each run with a given standard library.
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        Matrix4d m;
        for (int i = 0; i < 16; ++i) {
            m[i] = u(rng);
        }
        for (int d = 0; d < 4; ++d) {
            // Element 5d is the diagonal. It ends up at 3 or more, while the other three elements
            // of its row add up to at most 3 in magnitude.
            m[5 * d] += 4.0; // diagonally dominant: well conditioned
        }
        const Matrix4dInverse inv = matrix4dInverse(m);
        ASSERT_TRUE(inv.ok);
        expectMatrixNear(matrix4dMultiply(m, inv.matrix), identity(), 1e-9);
        // Rounding can leave different errors in the two orders, so each is checked.
        expectMatrixNear(matrix4dMultiply(inv.matrix, m), identity(), 1e-9);
    }
}

TEST(Matrix4dInvert, RigidTransformAndPermutationNeedingRowExchanges) {
    // A translation plus rotation: its inverse undoes a point exactly.
    Matrix4d rigid = fromElements({0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, -3, 2, 1});
    const Matrix4dInverse inv = matrix4dInverse(rigid);
    ASSERT_TRUE(inv.ok);
    // The rigid transform maps (x, y, z) to (5 - y, x - 3, z + 2), so (1, 2, 3) goes to (3, -2, 5)
    // and must come back.
    const Vec3d p = matrix4dTransformPoint(inv.matrix, matrix4dTransformPoint(rigid, {1, 2, 3}));
    EXPECT_NEAR(p.x, 1, 1e-12);
    EXPECT_NEAR(p.y, 2, 1e-12);
    EXPECT_NEAR(p.z, 3, 1e-12);

    // A cyclic permutation with every diagonal element zero.
    const Matrix4d cycle = fromElements({0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0});
    const Matrix4dInverse cinv = matrix4dInverse(cycle);
    ASSERT_TRUE(cinv.ok);
    expectMatrixNear(matrix4dMultiply(cycle, cinv.matrix), identity(), 1e-15);
}

TEST(Matrix4dInvert, LastPivotZeroFailsInBackSubstitution) {
    // Only the last diagonal element vanishes, which no row exchange can mend.
    Matrix4d m = identity();
    // The first three pivots are 1, so the zero appears only at the last column, where no row is
    // left below to search.
    m[15] = 0;
    EXPECT_FALSE(matrix4dInverse(m).ok);
}

struct DivideCase {
    Vec3d v;
    double s;
    Vec3d want;
};

TEST(Vec3d, DivideMinMaxInPlace) {
    // The first row fixes the rule that dividing by zero leaves the vector as it was.
    const DivideCase cases[] = {
        {{2, 4, 6}, 0, {2, 4, 6}},
        {{2, 4, 6}, 2, {1, 2, 3}},
        {{-3, 0, 9}, -3, {1, 0, -3}},
    };
    for (const DivideCase& c : cases) {
        Vec3d v = c.v;
        vec3dDivide(v, c.s);
        EXPECT_DOUBLE_EQ(v.x, c.want.x);
        EXPECT_DOUBLE_EQ(v.y, c.want.y);
        EXPECT_DOUBLE_EQ(v.z, c.want.z);
    }

    // Each component is compared on its own, so the result (1, 0, -2) is neither of the two
    // inputs.
    Vec3d lo{1, 5, -2};
    vec3dMin(lo, {3, 0, -2});
    EXPECT_DOUBLE_EQ(lo.x, 1);
    EXPECT_DOUBLE_EQ(lo.y, 0);
    EXPECT_DOUBLE_EQ(lo.z, -2);
    Vec3d hi{1, 5, -2};
    vec3dMax(hi, {3, 0, 4});
    EXPECT_DOUBLE_EQ(hi.x, 3);
    EXPECT_DOUBLE_EQ(hi.y, 5);
    EXPECT_DOUBLE_EQ(hi.z, 4);
}

TEST(BoundingBox3d, FirstPointSetsBothCornersThenGrows) {
    BoundingBox3d box;
    EXPECT_TRUE(box.empty);
    boundingBoxExtend(box, {1, 5, -2});
    EXPECT_FALSE(box.empty);
    // Were the first point merged into corners at the origin, low.x would be 0 here instead of 1.
    EXPECT_DOUBLE_EQ(box.low.x, 1);
    EXPECT_DOUBLE_EQ(box.high.y, 5);
    boundingBoxExtend(box, {3, 0, 4});
    EXPECT_FALSE(box.empty);
    EXPECT_DOUBLE_EQ(box.low.x, 1);
    EXPECT_DOUBLE_EQ(box.low.y, 0);
    EXPECT_DOUBLE_EQ(box.low.z, -2);
    EXPECT_DOUBLE_EQ(box.high.x, 3);
    EXPECT_DOUBLE_EQ(box.high.y, 5);
    EXPECT_DOUBLE_EQ(box.high.z, 4);
}

} // namespace
