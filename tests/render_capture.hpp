// SPDX-License-Identifier: Apache-2.0
// Read-back helpers for the rendering tests: GL feedback under an orthographic view whose
// coordinates map straight back to the frame the modelview matrix starts from, plus the few
// geometric queries the tests ask of the captured vertices.
#pragma once

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kinematics/matrix4f.hpp"

namespace tolvane::test {

// The modelview matrix and stack depth at construction, to check that a routine left them alone.
class ModelviewSnapshot {
  public:
    ModelviewSnapshot() {
        glGetFloatv(GL_MODELVIEW_MATRIX, matrix_);
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_);
    }
    void expectUnchanged() const {
        float now[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, now);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(now[i], matrix_[i]) << "modelview element " << i;
        }
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, depth_);
    }

  private:
    float matrix_[16];
    GLint depth_ = 0;
};

// Expects the front diffuse material to be (r, g, b).
inline void expectFrontDiffuse(float r, float g, float b) {
    GLfloat diffuse[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    EXPECT_FLOAT_EQ(diffuse[0], r);
    EXPECT_FLOAT_EQ(diffuse[1], g);
    EXPECT_FLOAT_EQ(diffuse[2], b);
}

// One feedback vertex: position in the captured frame (cm) and its RGBA colour.
struct FbVertex {
    float x, y, z, r, g, b, a;
};

// One feedback primitive: GL_POINT_TOKEN, GL_LINE_TOKEN or GL_POLYGON_TOKEN and its vertices.
struct FbPrimitive {
    GLenum kind;
    std::vector<FbVertex> v;
};

// Half the edge of the captured cube [-S, S]^3 (cm); everything drawn must lie inside it.
constexpr float kCaptureHalfSize = 300;

// Runs `draw` in feedback mode with an orthographic projection of the cube [-S, S]^3 on an
// 800 x 600 viewport; the modelview matrix is used as the caller left it, so the vertices come
// back in the coordinates of the frame that matrix maps to the eye. Projection and viewport are
// restored afterwards. Back-face culling is off during the capture, so every face is reported.
template <class Draw> std::vector<FbPrimitive> captureFeedback(Draw draw) {
    const float S = kCaptureHalfSize;
    std::vector<GLfloat> buffer(1 << 23);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(0, 0, 800, 600);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-S, S, -S, S, -S, S);
    glMatrixMode(GL_MODELVIEW);

    const GLboolean culling = glIsEnabled(GL_CULL_FACE);
    glDisable(GL_CULL_FACE);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    if (culling) {
        glEnable(GL_CULL_FACE);
    }

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    EXPECT_GE(used, 0) << "feedback buffer overflow";

    auto vertexAt = [&](GLint i) {
        const GLfloat* f = &buffer[size_t(i)];
        return FbVertex{f[0] / 800.0f * 2 * S - S,
                        f[1] / 600.0f * 2 * S - S,
                        S * (1 - 2 * f[2]),
                        f[3],
                        f[4],
                        f[5],
                        f[6]};
    };
    std::vector<FbPrimitive> out;
    for (GLint i = 0; i < used;) {
        const GLenum token = GLenum(buffer[size_t(i++)]);
        int count = 0;
        GLenum kind = token;
        switch (token) {
        case GL_POINT_TOKEN:
        case GL_BITMAP_TOKEN:
        case GL_DRAW_PIXEL_TOKEN:
        case GL_COPY_PIXEL_TOKEN:
            count = 1;
            kind = GL_POINT_TOKEN;
            break;
        case GL_LINE_TOKEN:
        case GL_LINE_RESET_TOKEN:
            count = 2;
            kind = GL_LINE_TOKEN;
            break;
        case GL_POLYGON_TOKEN:
            count = int(buffer[size_t(i++)]);
            break;
        case GL_PASS_THROUGH_TOKEN:
            ++i;
            continue;
        default:
            ADD_FAILURE() << "unknown feedback token " << token;
            return out;
        }
        FbPrimitive p{kind, {}};
        for (int k = 0; k < count; ++k, i += 7) {
            p.v.push_back(vertexAt(i));
        }
        out.push_back(p);
    }
    return out;
}

// All vertices of the primitives of one kind.
inline std::vector<FbVertex> verticesOf(const std::vector<FbPrimitive>& prims, GLenum kind) {
    std::vector<FbVertex> out;
    for (const FbPrimitive& p : prims) {
        if (p.kind == kind) {
            out.insert(out.end(), p.v.begin(), p.v.end());
        }
    }
    return out;
}

inline float distance(const FbVertex& v, float x, float y, float z) {
    return std::sqrt((v.x - x) * (v.x - x) + (v.y - y) * (v.y - y) + (v.z - z) * (v.z - z));
}

// An axis-aligned bounding box.
struct Box {
    float lo[3] = {1e30f, 1e30f, 1e30f};
    float hi[3] = {-1e30f, -1e30f, -1e30f};
    bool empty() const { return lo[0] > hi[0]; }
};

inline Box boundsOf(const std::vector<FbVertex>& vs) {
    Box b;
    for (const FbVertex& v : vs) {
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
            b.lo[k] = std::min(b.lo[k], p[k]);
            b.hi[k] = std::max(b.hi[k], p[k]);
        }
    }
    return b;
}

// The polygon vertices lying on the sphere of `radius` about (x, y, z), within 0.01 cm.
inline std::vector<FbVertex> onSphere(const std::vector<FbVertex>& vs, float x, float y, float z,
                                      float radius) {
    std::vector<FbVertex> out;
    for (const FbVertex& v : vs) {
        if (std::fabs(distance(v, x, y, z) - radius) < 0.01f) {
            out.push_back(v);
        }
    }
    return out;
}

// True when the vertices cover a whole sphere of `radius` about (x, y, z): their bounds reach
// the centre +- radius along every axis, which a disk or ring of that radius cannot do.
inline ::testing::AssertionResult coversSphere(const std::vector<FbVertex>& vs, float x, float y,
                                               float z, float radius) {
    const Box b = boundsOf(onSphere(vs, x, y, z, radius));
    if (b.empty()) {
        return ::testing::AssertionFailure() << "no vertex on the sphere of radius " << radius
                                             << " about (" << x << ", " << y << ", " << z << ")";
    }
    const float c[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(b.lo[k] - (c[k] - radius)) > 0.05f ||
            std::fabs(b.hi[k] - (c[k] + radius)) > 0.05f) {
            return ::testing::AssertionFailure()
                   << "sphere about (" << x << ", " << y << ", " << z << ") spans only [" << b.lo[k]
                   << ", " << b.hi[k] << "] along axis " << k;
        }
    }
    return ::testing::AssertionSuccess();
}

// A point in the captured frame, cm.
struct Point {
    float x, y, z;
};

// Row-major matrix helpers built from the float kit: a b, translations, rotations, m p.
inline Matrix4f product(const Matrix4f& a, const Matrix4f& b) {
    Matrix4f out;
    matrixMultiply(out, a, b);
    return out;
}

inline Matrix4f translated(float x, float y, float z) {
    Matrix4f m;
    translation(m, x, y, z);
    return m;
}

inline Matrix4f turnedZ(float degrees) {
    Matrix4f m;
    rotationZ(m, degrees);
    return m;
}

inline Matrix4f turnedY(float degrees) {
    Matrix4f m;
    rotationY(m, degrees);
    return m;
}

inline Point apply(const Matrix4f& m, Point p) {
    Vec4f out;
    transformPoint(out, m, Vec4f{p.x, p.y, p.z, 1});
    return {out.x, out.y, out.z};
}

// Loads a row-major matrix as the modelview matrix.
inline void loadRowMajor(const Matrix4f& m) {
    GLfloat gl[16];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            gl[4 * c + r] = m[4 * r + c];
        }
    }
    glLoadMatrixf(gl);
}

// Axis triads in a capture: the lines taken three at a time (red, green, blue), each with
// their common origin and the three tips.
struct Triad {
    FbVertex origin;
    FbVertex tip[3];
};

inline std::vector<Triad> triadsOf(const std::vector<FbPrimitive>& prims) {
    std::vector<Triad> out;
    std::vector<FbPrimitive> lines;
    for (const FbPrimitive& p : prims) {
        if (p.kind == GL_LINE_TOKEN) {
            lines.push_back(p);
        }
    }
    EXPECT_EQ(lines.size() % 3, 0u);
    for (size_t i = 0; i + 2 < lines.size(); i += 3) {
        out.push_back({lines[i].v[0], {lines[i].v[1], lines[i + 1].v[1], lines[i + 2].v[1]}});
    }
    return out;
}

// Expects the vertex within 0.01 cm of p.
inline void expectAt(const FbVertex& v, Point p, const char* what) {
    EXPECT_LT(distance(v, p.x, p.y, p.z), 0.01f)
        << what << " at (" << v.x << ", " << v.y << ", " << v.z << "), expected (" << p.x << ", "
        << p.y << ", " << p.z << ")";
}

// The unit normal of the sphere of `radius` about `centre` where the eye ray through window
// point (wx, wy) first meets it, for the given GL matrices and viewport; false when it misses.
inline bool sphereNormalSeenAt(double wx, double wy, const double model[16], const double proj[16],
                               const int viewport[4], Point centre, float radius, double n[3]) {
    double nearP[3], farP[3];
    gluUnProject(wx, wy, 0, model, proj, viewport, &nearP[0], &nearP[1], &nearP[2]);
    gluUnProject(wx, wy, 1, model, proj, viewport, &farP[0], &farP[1], &farP[2]);
    const double c[3] = {centre.x, centre.y, centre.z};
    double d[3], o[3], dd = 0, od = 0, oo = 0;
    for (int k = 0; k < 3; ++k) {
        d[k] = farP[k] - nearP[k];
        o[k] = nearP[k] - c[k];
        dd += d[k] * d[k];
        od += o[k] * d[k];
        oo += o[k] * o[k];
    }
    const double disc = od * od - dd * (oo - double(radius) * radius);
    if (disc < 0) {
        return false;
    }
    const double t = (-od - std::sqrt(disc)) / dd;
    for (int k = 0; k < 3; ++k) {
        n[k] = (o[k] + t * d[k]) / radius;
    }
    return true;
}

} // namespace tolvane::test
