// SPDX-License-Identifier: Apache-2.0
// The drawing primitives on a real GL context: the render state each leaves behind, where its
// geometry lands, its colours, its quadric objects and its caps under back-face culling.
#include "render/primitives.hpp"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/render_capture.hpp"
#include "tests/support/gl_window.hpp"

using namespace tolvane;
using test::FbVertex;

namespace {

class PrimitivesTest : public test::SceneTest {
  protected:
    void TearDown() override {
        setQuadricFactory({});
        // Let the driver finish what the case drew while the process is still whole; work left
        // queued at exit would be compiled and run during the driver's own teardown.
        glFinish();
    }
};

struct PrimitiveCase {
    std::string name;
    std::function<void()> draw;
    bool colours;         // sets a colour of its own (and so leaves the diffuse white)
    float lineWidth;      // width left behind; 0: the previous width is kept
    int quadrics;         // quadric objects it creates (and must delete)
    GLenum kind;          // the only kind of feedback primitive it produces
    float lo[3], hi[3];   // bounds of its geometry in the current frame, cm
    float slack[3];       // tolerance per axis: a round section's facets fall short of the radius
    bool keepsWithoutGlu; // part of it (yoke plates) needs no quadric
};

std::vector<PrimitiveCase> primitiveCases() {
    // Round sections: 30 slices reach within 0.6 % of the radius, 15 slices within 2.2 %.
    return {
        {"solid cylinder",
         [] { drawSolidCylinder(2, 5); },
         false,
         0,
         1,
         GL_POLYGON_TOKEN,
         {-2, -2, 0},
         {2, 2, 5},
         {0.02f, 0.02f, 0.001f},
         false},
        {"wire cylinder",
         [] { drawWireCylinder(2, 5, -3); },
         false,
         0.25f,
         1,
         GL_LINE_TOKEN,
         {-2, -2, -3},
         {2, 2, 2},
         {0.05f, 0.05f, 0.001f},
         false},
        {"tinted cylinder",
         [] { drawTintedCylinder(2.5f, 12, -12); },
         true,
         0,
         1,
         GL_POLYGON_TOKEN,
         {-2.5f, -2.5f, -12},
         {2.5f, 2.5f, 0},
         {0.06f, 0.06f, 0.001f},
         false},
        {"joint cylinder",
         [] { drawJointCylinder(3, 12); },
         false,
         0,
         1,
         GL_POLYGON_TOKEN,
         {-3, -6, -3},
         {3, 6, 3},
         {0.02f, 0.001f, 0.02f},
         false},
        {"yoke",
         [] { drawYoke(8, 15, 10, 30); },
         true,
         0,
         1,
         GL_POLYGON_TOKEN,
         {-8, -9, 30},
         {8, 9, 45},
         {0.18f, 0.001f, 0.001f},
         true},
        {"axis triad",
         [] { drawAxisTriad(7); },
         true,
         4,
         0,
         GL_LINE_TOKEN,
         {0, 0, 0},
         {7, 7, 7},
         {0.001f, 0.001f, 0.001f},
         false},
        {"sphere",
         [] { drawSphere(1.5f); },
         false,
         0,
         1,
         GL_POLYGON_TOKEN,
         {-1.5f, -1.5f, -1.5f},
         {1.5f, 1.5f, 1.5f},
         {0.01f, 0.01f, 0.001f},
         false},
    };
}

void setFrontDiffuse(float r, float g, float b) {
    const GLfloat c[4] = {r, g, b, 1};
    glMaterialfv(GL_FRONT, GL_DIFFUSE, c);
}

TEST_F(PrimitivesTest, LeaveMatrixMaterialColourMaterialAndLineWidthAsTheFrameExpects) {
    for (const PrimitiveCase& c : primitiveCases()) {
        for (GLboolean lightingBefore : {GL_TRUE, GL_FALSE}) {
            SCOPED_TRACE(c.name + (lightingBefore ? " (lit)" : " (unlit)"));
            glLoadIdentity();
            glTranslatef(3, -4, 5);
            glRotatef(30, 1, 2, 3);
            const test::ModelviewSnapshot before;
            glDisable(GL_COLOR_MATERIAL);
            setFrontDiffuse(0.3f, 0.2f, 0.1f);
            glLineWidth(2);
            if (lightingBefore) {
                glEnable(GL_LIGHTING);
            } else {
                glDisable(GL_LIGHTING);
            }

            c.draw();

            before.expectUnchanged();
            EXPECT_FALSE(glIsEnabled(GL_COLOR_MATERIAL));
            if (c.colours) {
                test::expectFrontDiffuse(1, 1, 1);
            } else {
                test::expectFrontDiffuse(0.3f, 0.2f, 0.1f);
            }
            GLfloat width = 0;
            glGetFloatv(GL_LINE_WIDTH, &width);
            EXPECT_FLOAT_EQ(width, c.lineWidth > 0 ? c.lineWidth : 2.0f);
            if (c.name == "axis triad") {
                EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
            } else {
                EXPECT_EQ(glIsEnabled(GL_LIGHTING), lightingBefore);
            }
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        }
    }
}

TEST_F(PrimitivesTest, GeometrySpansExactlyTheStatedExtentWithOneKindOfPrimitive) {
    for (const PrimitiveCase& c : primitiveCases()) {
        SCOPED_TRACE(c.name);
        glLoadIdentity();
        const auto prims = test::captureFeedback(c.draw);
        ASSERT_FALSE(prims.empty());
        for (const test::FbPrimitive& p : prims) {
            EXPECT_EQ(p.kind, c.kind);
        }
        const test::Box b = test::boundsOf(test::verticesOf(prims, c.kind));
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(b.lo[k], c.lo[k], c.slack[k]) << "axis " << k;
            EXPECT_NEAR(b.hi[k], c.hi[k], c.slack[k]) << "axis " << k;
        }
    }
}

bool colourIs(const FbVertex& v, float r, float g, float b) {
    return std::fabs(v.r - r) < 1e-3f && std::fabs(v.g - g) < 1e-3f && std::fabs(v.b - b) < 1e-3f;
}

TEST_F(PrimitivesTest, TintedPartsArePinkAndYokePlatesTakeTheWhiteLeftBehind) {
    glDisable(GL_LIGHTING); // feedback then reports the colours as set
    glColor3f(0.2f, 0.4f, 0.6f);
    const auto tinted = test::verticesOf(test::captureFeedback([] { drawTintedCylinder(2, 3, 1); }),
                                         GL_POLYGON_TOKEN);
    ASSERT_FALSE(tinted.empty());
    for (const FbVertex& v : tinted) {
        ASSERT_TRUE(colourIs(v, 1, 0.8f, 0.8f)) << v.r << " " << v.g << " " << v.b;
    }

    glColor3f(0.2f, 0.4f, 0.6f);
    const auto yoke =
        test::verticesOf(test::captureFeedback([] { drawYoke(6, 20, 4, 10); }), GL_POLYGON_TOKEN);
    std::vector<FbVertex> pink, white;
    for (const FbVertex& v : yoke) {
        if (colourIs(v, 1, 0.8f, 0.8f)) {
            pink.push_back(v);
        } else if (colourIs(v, 1, 1, 1)) {
            white.push_back(v);
        } else {
            ADD_FAILURE() << "yoke vertex coloured " << v.r << " " << v.g << " " << v.b;
        }
    }
    const test::Box collar = test::boundsOf(pink);
    const test::Box plates = test::boundsOf(white);
    ASSERT_FALSE(collar.empty());
    ASSERT_FALSE(plates.empty());
    const float collarLo[3] = {-6, -6, 10}, collarHi[3] = {6, 6, 11};
    const float collarSlack[3] = {0.14f, 0.14f, 0.001f}; // 15 slices fall short of the radius
    const float platesLo[3] = {-2, -7, 10}, platesHi[3] = {2, 7, 30};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(collar.lo[k], collarLo[k], collarSlack[k]) << "collar axis " << k;
        EXPECT_NEAR(collar.hi[k], collarHi[k], collarSlack[k]) << "collar axis " << k;
        EXPECT_NEAR(plates.lo[k], platesLo[k], 0.01) << "plates axis " << k;
        EXPECT_NEAR(plates.hi[k], platesHi[k], 0.01) << "plates axis " << k;
    }
    // The plates are 2 thick and centred on y = +-6: nothing of them lies between y = -5 and 5.
    for (const FbVertex& v : white) {
        EXPECT_GE(std::fabs(v.y), 5 - 1e-3) << "plate vertex at y " << v.y;
    }
}

TEST_F(PrimitivesTest, AxisTriadDrawsRedGreenBlueAlongXYZ) {
    glLoadIdentity();
    const auto prims = test::captureFeedback([] { drawAxisTriad(9); });
    ASSERT_EQ(prims.size(), 3u);
    const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        const test::FbPrimitive& line = prims[size_t(axis)];
        ASSERT_EQ(line.v.size(), 2u);
        for (const FbVertex& v : line.v) {
            EXPECT_TRUE(colourIs(v, colours[axis][0], colours[axis][1], colours[axis][2]));
        }
        EXPECT_NEAR(test::distance(line.v[0], 0, 0, 0), 0, 1e-3);
        const float tip[3] = {axis == 0 ? 9.0f : 0, axis == 1 ? 9.0f : 0, axis == 2 ? 9.0f : 0};
        EXPECT_NEAR(test::distance(line.v[1], tip[0], tip[1], tip[2]), 0, 1e-3);
    }
}

// Counts the quadric objects the primitives ask for and give back.
int created = 0;
int destroyed = 0;
GLUquadric* countingCreate() {
    ++created;
    return gluNewQuadric();
}
void countingDestroy(GLUquadric* q) {
    ++destroyed;
    gluDeleteQuadric(q);
}
GLUquadric* failingCreate() {
    ++created;
    return nullptr;
}

TEST_F(PrimitivesTest, EachSolidUsesAFreshQuadricAndDeletesItBeforeReturning) {
    setQuadricFactory({countingCreate, countingDestroy});
    for (const PrimitiveCase& c : primitiveCases()) {
        SCOPED_TRACE(c.name);
        created = destroyed = 0;
        c.draw();
        EXPECT_EQ(created, c.quadrics);
        EXPECT_EQ(destroyed, c.quadrics);
    }
}

TEST_F(PrimitivesTest, AFailedQuadricLeavesThatSolidOutWithoutError) {
    setQuadricFactory({failingCreate, countingDestroy});
    for (const PrimitiveCase& c : primitiveCases()) {
        SCOPED_TRACE(c.name);
        created = destroyed = 0;
        glLoadIdentity();
        const auto prims = test::captureFeedback(c.draw);
        EXPECT_EQ(created, c.quadrics);
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        if (c.quadrics == 0 || c.keepsWithoutGlu) {
            EXPECT_FALSE(prims.empty()); // the triad's lines and the yoke's plates remain
        } else {
            EXPECT_TRUE(prims.empty());
        }
        float mv[16];
        test::readGlMatrix(GL_MODELVIEW_MATRIX, mv);
        for (int i = 0; i < 16; ++i) {
            EXPECT_FLOAT_EQ(mv[i], i % 5 == 0 ? 1.0f : 0.0f);
        }
    }
}

// Draws `draw` unlit in white on black with back faces culled, seen from outside along `view`
// (a rotation of the primitive's frame, looking down the eye's -z), and reads the centre pixel.
bool centreCovered(const std::function<void()>& draw, float angle, float ax, float ay, float az) {
    glViewport(0, 0, 800, 600);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-20, 20, -15, 15, -50, 50);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(angle, ax, ay, az);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glColor3f(1, 1, 1);
    draw();
    glFinish();
    glReadBuffer(GL_BACK);
    unsigned char px[3] = {0, 0, 0};
    glReadPixels(400, 300, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, px);
    glDisable(GL_CULL_FACE);
    return px[0] > 128;
}

TEST_F(PrimitivesTest, BothCapsOfEveryClosedCylinderFaceOutwardUnderBackFaceCulling) {
    struct CapCase {
        const char* name;
        std::function<void()> draw;
        float angle, ax, ay, az; // turns the cap being checked towards the eye
    };
    const CapCase cases[] = {
        {"solid, far cap", [] { drawSolidCylinder(5, 10); }, 0, 1, 0, 0},
        {"solid, near cap", [] { drawSolidCylinder(5, 10); }, 180, 1, 0, 0},
        {"tinted, far cap", [] { drawTintedCylinder(5, 10, -4); }, 0, 1, 0, 0},
        {"tinted, near cap", [] { drawTintedCylinder(5, 10, -4); }, 180, 1, 0, 0},
        {"joint, +y cap", [] { drawJointCylinder(5, 10); }, 90, 1, 0, 0},
        {"joint, -y cap", [] { drawJointCylinder(5, 10); }, -90, 1, 0, 0},
    };
    for (const CapCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(centreCovered(c.draw, c.angle, c.ax, c.ay, c.az));
    }
    // The check can fail: an open tube seen end-on under culling leaves the centre empty.
    EXPECT_FALSE(centreCovered(
        [] {
            GLUquadric* q = gluNewQuadric();
            gluCylinder(q, 5, 5, 10, 30, 10);
            gluDeleteQuadric(q);
        },
        180, 1, 0, 0));
}

} // namespace
