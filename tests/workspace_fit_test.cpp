// SPDX-License-Identifier: Apache-2.0
// The touch workspace fit: the worked example, corner order, equal ratios, degenerate inputs,
// the refit order of updateWorkspaces, and where a stylus is reported after the fit.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "haptics/workspace_fit.hpp"
#include "tests/support/gl_window.hpp"
#include "tests/support/haptic_scene_test.hpp"
#include "tests/support/haptic_sim.hpp"

using namespace tolvane;

namespace {

// Checks the touch workspace fit against simulated haptic devices. The fitting cases start a
// session, let updateWorkspaces() or fitBox() set a context's touch workspace matrix, and compare
// what the simulator then holds with values worked out by hand. Two further cases test the steps
// beneath the fit, boxProjection() and touchVolumeCorners(), on their own. The HL calls act on
// whichever context is current, so a helper or case that makes one current sets it back to 0 when
// done.
class WorkspaceFitTest : public test::HapticSceneTest {
  protected:
    static std::vector<double> touchWorkspace(HlContext context) {
        std::vector<double> m(16);
        // EXPECT rather than ASSERT, because gtest's fatal macros return without a value and so
        // need a void function.
        EXPECT_TRUE(devsim::touchWorkspaceMatrix(context, m.data()));
        return m;
    }

    // Fits the current context to the box with corners a and b, from a reset matrix.
    static std::vector<double> fitBox(HlContext context, const Vec3d& a, const Vec3d& b) {
        hlMakeCurrent(context);
        // The fit multiplies into the current matrix, so the mode and the identity are set first.
        // Without the reset, repeated fits on one context would compound.
        hlMatrixMode(HL_TOUCHWORKSPACE);
        hlLoadIdentity();
        Matrix4d model;
        matrix4dIdentity(model);
        fitTouchWorkspaceToBox(model, a, b);
        hlMakeCurrent(0);
        return touchWorkspace(context);
    }
};

// Column-major: the scale 28/3 is on the diagonal and the translation in elements 12 to 14. The
// box point (0, 45, -55) lands on the workspace origin, since 45 x 28/3 = 420 and 55 x 28/3 =
// 1540/3.
const std::vector<double> kWorkedExample = {28.0 / 3, 0, 0,        0, 0, 28.0 / 3, 0,          0,
                                            0,        0, 28.0 / 3, 0, 0, -420,     1540.0 / 3, 1};

void expectNear(const std::vector<double>& got, const std::vector<double>& want, double tol) {
    // Guards the indexing below. A fatal failure here leaves only this helper, and the calling
    // test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i], want[i], tol) << "element " << i;
    }
}

TEST_F(WorkspaceFitTest, WorkedExampleFromAnyModelviewLeavesTheGlMatrixAlone) {
    ASSERT_EQ(test::startWith(true, false), 1);
    // Whatever the caller has loaded, the fit's model matrix is the identity.
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A translation that would show up in the fitted matrix if the fit took its model matrix from
    // GL.
    glTranslatef(3, 4, 5);
    float before[16], after[16];
    test::readGlMatrix(GL_MODELVIEW_MATRIX, before);

    updateWorkspaces();
    expectNear(touchWorkspace(hapticSession.hapticContext1), kWorkedExample, 1e-9);
    EXPECT_EQ(devsim::matrixMode(hapticSession.hapticContext1), HL_TOUCHWORKSPACE);
    EXPECT_EQ(devsim::currentContext(), 0u);
    test::readGlMatrix(GL_MODELVIEW_MATRIX, after);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(after[i], before[i]) << "modelview element " << i;
    }

    // A refit starts from the identity again rather than compounding.
    updateWorkspaces();
    expectNear(touchWorkspace(hapticSession.hapticContext1), kWorkedExample, 1e-9);
}

TEST_F(WorkspaceFitTest, CornerOrderDoesNotMatter) {
    ASSERT_EQ(test::startWith(true, false), 1);
    const HlContext c = hapticSession.hapticContext1;
    const Vec3d lo = touchBox1.low, hi = touchBox1.high;
    // The third pair swaps only y, so neither argument is the low or the high corner as a whole;
    // the fit has to sort each axis by itself.
    const std::vector<std::vector<double>> fits = {
        fitBox(c, lo, hi),
        fitBox(c, hi, lo),
        fitBox(c, {lo.x, hi.y, lo.z}, {hi.x, lo.y, hi.z}),
    };
    for (const std::vector<double>& fit : fits) {
        expectNear(fit, kWorkedExample, 1e-9);
    }
}

TEST_F(WorkspaceFitTest, EqualRatiosFillTheWorkspaceExactly) {
    const double cubic[6] = {-80, -80, -80, 80, 80, 80};
    // The device is attached by hand so that its cubic workspace is in place before the session
    // starts.
    devsim::attachDevice(kDevice1Name);
    devsim::setWorkspace(kDevice1Name, cubic);
    ASSERT_EQ(test::startWith(false, false), 1);
    updateWorkspaces();
    const std::vector<double> m = touchWorkspace(hapticSession.hapticContext1);
    EXPECT_NEAR(m[0], 10, 1e-12); // 1 / f with f = 16 / 160
    // The box corners land on the workspace corners.
    Matrix4d tw;
    for (int i = 0; i < 16; ++i) {
        tw[i] = m[size_t(i)];
    }
    // A box 16 wide scaled by 10 spans 160, the full workspace on every axis, so both corners must
    // meet with no slack.
    const Vec3d low = matrix4dTransformPoint(tw, touchBox1.low);
    const Vec3d high = matrix4dTransformPoint(tw, touchBox1.high);
    EXPECT_NEAR(low.x, -80, 1e-9);
    EXPECT_NEAR(low.y, -80, 1e-9);
    EXPECT_NEAR(low.z, -80, 1e-9);
    EXPECT_NEAR(high.x, 80, 1e-9);
    EXPECT_NEAR(high.y, 80, 1e-9);
    EXPECT_NEAR(high.z, 80, 1e-9);
}

TEST_F(WorkspaceFitTest, DegenerateViewTouchMatrixLeavesTheIdentity) {
    struct Case {
        const char* name;
        double viewTouch[16];
    };
    // None of these gives a touch volume of usable size: the first sends every point to the
    // origin, the second also makes w zero, and the third stretches x without bound.
    const Case cases[] = {
        {"collapsed to a point", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"all zero", {}},
        {"infinite scale", {INFINITY, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    const std::vector<double> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(test::startWith(true, false), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devsim::setViewTouchMatrix(kDevice1Name, c.viewTouch);
        updateWorkspaces();
        // Compared exactly, with no tolerance: the matrix must be the loaded identity itself, not
        // a product close to it.
        EXPECT_EQ(touchWorkspace(hapticSession.hapticContext1), identity);
    }
}

TEST_F(WorkspaceFitTest, OnlyDevicesInUseAreRefittedAndNoContextStaysCurrent) {
    ASSERT_EQ(test::startWith(true, false), 1);
    devsim::recordCalls(true);
    updateWorkspaces();
    // The whole sequence is compared, so a call for the second device, which is not in use here,
    // would fail the test.
    const std::vector<std::string> want = {
        "hlMakeCurrent(" + std::to_string(hapticSession.hapticContext1) + ")",
        "hlMatrixMode(HL_TOUCHWORKSPACE)",
        "hlLoadIdentity",
        "hlGetDoublev(HL_VIEWTOUCH_MATRIX)",
        "hlGetDoublev(HL_WORKSPACE)",
        "hlMultMatrixd",
        "hlMakeCurrent(0)",
        "hlMakeCurrent(0)",
    };
    std::vector<std::string> calls = devsim::recordedCalls();
    ASSERT_EQ(calls.size(), want.size());
    // The recorded multiplication carries its 16 arguments: the fitted matrix itself.
    const std::string mult = calls[5];
    // Only the name stays in the list, so that the sequence can be compared as text while the
    // numbers are compared with a tolerance.
    calls[5] = mult.substr(0, mult.find('('));
    EXPECT_EQ(calls, want);
    std::vector<double> args;
    for (const char* at = mult.c_str() + mult.find('(') + 1; *at != '\0' && *at != ')';) {
        char* end = nullptr;
        args.push_back(std::strtod(at, &end));
        // strtod leaves end at the start when it reads no number; without this stop the loop would
        // never advance.
        ASSERT_NE(end, at) << "not a number at: " << at;
        // Skips the comma and the space after it; at the closing bracket nothing is skipped and
        // the loop ends.
        at = end + (*end == ',' ? 2 : 0);
    }
    expectNear(args, kWorkedExample, 1e-12);

    // With both devices each context gets its own fit, from its own workspace.
    test::resetHaptics();
    const double wide[6] = {-160, -120, -140, 160, 120, 140};
    devsim::attachDevice(kDevice2Name);
    devsim::setWorkspace(kDevice2Name, wide);
    ASSERT_EQ(test::startWith(true, false), 1);
    updateWorkspaces();
    expectNear(touchWorkspace(hapticSession.hapticContext1), kWorkedExample, 1e-9);
    const std::vector<double> m2 = touchWorkspace(hapticSession.hapticContext2);
    // Twice the worked example, 2 x 28/3 and 2 x -420, so a context fitted from the other device's
    // workspace would be caught.
    EXPECT_NEAR(m2[0], 56.0 / 3, 1e-9);
    EXPECT_NEAR(m2[13], -840, 1e-9);
    EXPECT_EQ(devsim::currentContext(), 0u);
}

TEST_F(WorkspaceFitTest, BoxProjectionMapsTheBoxOntoTheUnitCubeWithZReversed) {
    Matrix4d model = matrix4dTranslation({10, -5, 2});
    const Vec3d a{-8, 37, -63}, b{8, 53, -47};
    // The corners are passed high first, yet a must still map to the low side in x and y.
    const Matrix4d p = boxProjection(model, b, a);
    // The projection acts on points already moved by the model matrix. For x, -8 becomes 2 in a
    // range of 2 to 18, and (2 - 10) / 8 = -1.
    const Vec3d lo = matrix4dTransformPoint(p, matrix4dTransformPoint(model, a));
    const Vec3d hi = matrix4dTransformPoint(p, matrix4dTransformPoint(model, b));
    EXPECT_NEAR(lo.x, -1, 1e-12);
    EXPECT_NEAR(lo.y, -1, 1e-12);
    EXPECT_NEAR(lo.z, 1, 1e-12);
    EXPECT_NEAR(hi.x, 1, 1e-12);
    EXPECT_NEAR(hi.y, 1, 1e-12);
    EXPECT_NEAR(hi.z, -1, 1e-12);
    // Apart from the diagonal and the translation all elements are exactly zero; with element 15
    // at 1, w stays 1.
    for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 11}) {
        EXPECT_EQ(p[i], 0) << "element " << i;
    }
    EXPECT_EQ(p[15], 1);
}

TEST_F(WorkspaceFitTest, TouchVolumeCornersGoThroughTheViewTouchMatrix) {
    // Doubles each coordinate and then adds 1 to x, the translation being in element 12.
    const double doubled[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 0, 0, 1};
    devsim::attachDevice(kDevice1Name);
    devsim::setViewTouchMatrix(kDevice1Name, doubled);
    ASSERT_EQ(test::startWith(false, false), 1);
    // The view-touch matrix is read from the current context, so one must be current until the
    // last corners are taken.
    hlMakeCurrent(hapticSession.hapticContext1);

    Matrix4d model;
    matrix4dIdentity(model);
    BoundingBox3d box;
    for (const Vec3d& p : touchVolumeCorners(boxProjection(model, {0, 0, 0}, {1, 2, 3}))) {
        boundingBoxExtend(box, p);
    }
    // The box from (0, 0, 0) to (1, 2, 3) becomes x from 1 to 3, with y reaching 4 and z reaching
    // 6.
    EXPECT_NEAR(box.low.x, 1, 1e-12);
    EXPECT_NEAR(box.high.x, 3, 1e-12);
    EXPECT_NEAR(box.high.y, 4, 1e-12);
    EXPECT_NEAR(box.high.z, 6, 1e-12);

    // A projection that cannot be inverted is used as it is.
    Matrix4d flat;
    matrix4dIdentity(flat);
    // Flattens z, which makes the matrix singular.
    flat[10] = 0;
    BoundingBox3d flatBox;
    for (const Vec3d& p : touchVolumeCorners(flat)) {
        boundingBoxExtend(flatBox, p);
    }
    // The unit cube's corners keep x at -1 and 1, which the view-touch matrix turns into -1 and 3,
    // while z stays 0.
    EXPECT_NEAR(flatBox.low.x, -1, 1e-12);
    EXPECT_NEAR(flatBox.high.x, 3, 1e-12);
    EXPECT_NEAR(flatBox.low.z, 0, 1e-12);
    EXPECT_NEAR(flatBox.high.z, 0, 1e-12);
    hlMakeCurrent(0);
}

struct StylusCase {
    double stylus[3]; // physical workspace, mm
    Vec3d reported;   // after the fit
};

TEST_F(WorkspaceFitTest, AfterTheFitAStylusReportsInTheBoxFrame) {
    ASSERT_EQ(test::startWith(true, false), 1);
    updateWorkspaces();
    const StylusCase cases[] = {
        {{0, 0, 0}, {0, 45, -55}},
        {{28, -56, 84}, {3, 39, -46}},
    };
    for (const StylusCase& c : cases) {
        devsim::setStylusPosition(kDevice1Name, c.stylus[0], c.stylus[1], c.stylus[2]);
        hlMakeCurrent(hapticSession.hapticContext1);
        double p[3];
        hlGetDoublev(HL_DEVICE_POSITION, p);
        hlMakeCurrent(0);
        EXPECT_NEAR(p[0], c.reported.x, 1e-9);
        EXPECT_NEAR(p[1], c.reported.y, 1e-9);
        EXPECT_NEAR(p[2], c.reported.z, 1e-9);
    }
}

} // namespace
