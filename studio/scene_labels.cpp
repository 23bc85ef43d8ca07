// SPDX-License-Identifier: Apache-2.0
// Labels and overlay of the studio's 3-D view.
#include "studio/scene_labels.hpp"

#include <GL/gl.h>
#include <imgui.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "kinematics/arm_geometry.hpp"
#include "render/primitives.hpp"
#include "studio/arms_panel.hpp"
#include "studio/label_placement.hpp"
#include "studio/solve_driver.hpp"
#include "studio/target_drag.hpp"

// Last: Xlib's macros (None, Status) would clash with the names above.
#include <GL/glx.h>

namespace tolvane::studio {

namespace {

constexpr float kMarkerRadius = 2.5f; // cm; the scene's own target marker is smaller

// Text with a dark outline, so it reads on the dark background and on the lit arms alike.
void outlinedText(ImDrawList* list, ImVec2 at, unsigned int colour, const char* text) {
    const unsigned int shadow = IM_COL32(0, 0, 0, 220);
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx != 0 || dy != 0) {
                list->AddText(ImVec2(at.x + dx, at.y + dy), shadow, text);
            }
        }
    }
    list->AddText(at, colour, text);
}

// A label to be placed: its text and colour, the point it names and the box it would take
// (centred offsetY pixels below the point's window position, above when negative, or with
// `right` starting just right of it); none when the point is not in front of the eye.
struct SceneLabel {
    std::string text;
    unsigned int colour = 0;
    LabelWish wish;
};

void wantLabel(std::vector<SceneLabel>& labels, const Projection& view, const Vec3d& p,
               std::string text, unsigned int colour, float offsetY, bool right = false) {
    double x = 0, y = 0;
    if (!betweenClipPlanes(view, p) || !toWindow(view, p, x, y)) {
        return;
    }
    const float em = ImGui::GetFontSize() / 13.0f; // offsets grow with the UI scale
    const ImVec2 size = ImGui::CalcTextSize(text.c_str());
    const float left = right ? float(x) + 10 * em : float(x) - size.x / 2;
    SceneLabel l;
    l.text = std::move(text);
    l.colour = colour;
    l.wish.anchorX = float(x);
    l.wish.anchorY = float(y);
    l.wish.box = Box{left, float(y) + offsetY * em, size.x, size.y};
    labels.push_back(std::move(l));
}

// The marker's sphere from its display list, made in the current context first when it has
// none there (a new context, as a test's window makes, gets a list of its own): the same
// vertices every frame without GLU computing them again.
void drawMarkerSphere(MarkerSphere& sphere) {
    const void* current = glXGetCurrentContext();
    if (sphere.list == 0 || sphere.madeIn != current || glIsList(sphere.list) == GL_FALSE) {
        sphere.madeIn = current;
        sphere.list = glGenLists(1);
        if (sphere.list == 0) {
            drawSphere(kMarkerRadius);
            return;
        }
        glNewList(sphere.list, GL_COMPILE);
        drawSphere(kMarkerRadius);
        glEndList();
    }
    glCallList(sphere.list);
}

} // namespace

bool betweenClipPlanes(const Projection& view, const Vec3d& p) {
    const double* m = view.modelview;
    const double ahead = -(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
    // The near and far planes' distances, from the perspective projection's depth terms.
    const double* q = view.projection;
    const double nearest = q[14] / (q[10] - 1.0), farthest = q[14] / (q[10] + 1.0);
    return ahead > nearest && ahead < farthest;
}

void drawTargetMarkers(MarkerSphere& sphere, const SceneState& scene, int highlighted) {
    glPushMatrix();
    glEnable(GL_COLOR_MATERIAL);
    for (int arm = 1; arm <= 2; ++arm) {
        const Vec3d p = targetInWorld(scene, arm);
        glPushMatrix();
        glTranslated(p.x, p.y, p.z);
        if (arm == highlighted) {
            glColor3f(1.0f, 1.0f, 1.0f);
        } else if (arm == 1) {
            glColor3f(1.0f, 0.85f, 0.1f);
        } else {
            glColor3f(0.2f, 0.8f, 1.0f);
        }
        drawMarkerSphere(sphere);
        glPopMatrix();
    }
    glColor3f(1, 1, 1);
    glDisable(GL_COLOR_MATERIAL);
    glPopMatrix();
}

void drawSceneLabels(const SolveDriver& solves, const Projection& view, const Box& area,
                     const std::vector<Box>& keepOut) {
    const SceneState& scene = solves.scene();
    std::vector<SceneLabel> labels;
    // In the order they keep their place: the targets and their statuses first.
    const unsigned int targetColours[2] = {IM_COL32(255, 220, 60, 255),
                                           IM_COL32(90, 210, 255, 255)};
    for (int arm = 1; arm <= 2; ++arm) {
        const Vec3d p = targetInWorld(scene, arm);
        wantLabel(labels, view, p, arm == 1 ? "Target 1" : "Target 2", targetColours[arm - 1], -30);
        std::string status = solves.statusText(arm);
        if (!status.empty()) {
            wantLabel(labels, view, p, std::move(status), statusColour(solves, arm), 14);
        }
    }
    const Vec3d proxy{scene.endProxy.x, scene.endProxy.y, scene.endProxy.z};
    wantLabel(labels, view, proxy, "End proxy", IM_COL32(140, 255, 140, 255), -22, true);
    const unsigned int white = IM_COL32(235, 235, 245, 255);
    for (int arm = 1; arm <= 2; ++arm) {
        const Vec3f& base = armModel(arm).base;
        wantLabel(labels, view, Vec3d{base.x, base.y, base.z}, arm == 1 ? "Arm 1" : "Arm 2", white,
                  12);
    }

    std::vector<LabelWish> wishes;
    wishes.reserve(labels.size());
    for (const SceneLabel& l : labels) {
        wishes.push_back(l.wish);
    }
    const std::vector<LabelPlace> places = placeLabels(wishes, area, keepOut);
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    list->PushClipRect(ImVec2(area.x, area.y), ImVec2(area.x + area.w, area.y + area.h));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const LabelPlace& place = places[i];
        if (!place.shown) {
            continue;
        }
        if (place.leader) {
            float x = labels[i].wish.anchorX, y = labels[i].wish.anchorY;
            nearestOnBox(place.box, x, y);
            const ImVec2 from(labels[i].wish.anchorX, labels[i].wish.anchorY), to(x, y);
            list->AddLine(from, to, IM_COL32(0, 0, 0, 200), 3.0f);
            list->AddLine(from, to, (labels[i].colour & 0x00FFFFFFu) | 0xB0000000u, 1.0f);
        }
        outlinedText(list, ImVec2(place.box.x, place.box.y), labels[i].colour,
                     labels[i].text.c_str());
    }
    list->PopClipRect();
}

void axisTriad(const double modelview[16], float length, float ends[3][2]) {
    for (int axis = 0; axis < 3; ++axis) {
        // The world axis in eye space is the modelview's column; the window's y runs down.
        ends[axis][0] = float(modelview[axis * 4 + 0]) * length;
        ends[axis][1] = -float(modelview[axis * 4 + 1]) * length;
    }
}

void drawAxisTriad(const Projection& view, const Box& area) {
    const float em = ImGui::GetFontSize() / 13.0f;
    const float length = 28 * em;
    const ImVec2 centre(area.x + 18 * em + length, area.y + area.h - 18 * em - length);
    float ends[3][2];
    axisTriad(view.modelview, length, ends);
    const unsigned int colours[3] = {IM_COL32(255, 90, 90, 255), IM_COL32(90, 230, 90, 255),
                                     IM_COL32(110, 150, 255, 255)};
    const char* names[3] = {"x", "y", "z"};
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    list->PushClipRect(ImVec2(area.x, area.y), ImVec2(area.x + area.w, area.y + area.h));
    for (int axis = 0; axis < 3; ++axis) {
        const ImVec2 end(centre.x + ends[axis][0], centre.y + ends[axis][1]);
        list->AddLine(centre, end, colours[axis], 2.0f * em);
        const ImVec2 size = ImGui::CalcTextSize(names[axis]);
        // The name just beyond the axis' end, along it.
        const float reach =
            std::sqrt(ends[axis][0] * ends[axis][0] + ends[axis][1] * ends[axis][1]);
        const float ux = reach > 0 ? ends[axis][0] / reach : 0,
                    uy = reach > 0 ? ends[axis][1] / reach : 0;
        const ImVec2 at(end.x + ux * 8 * em - size.x / 2, end.y + uy * 8 * em - size.y / 2);
        outlinedText(list, at, colours[axis], names[axis]);
    }
    list->PopClipRect();
}

void drawInfoOverlay(const FrameInfo& info, const SolveDriver& solves, float width) {
    const SceneState& scene = solves.scene();
    const float margin = 10;
    ImGui::SetNextWindowPos(ImVec2(width - margin, margin), ImGuiCond_Always, ImVec2(1, 0));
    ImGui::SetNextWindowBgAlpha(0.6f);
    const ImGuiWindowFlags flags =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize |
        ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
        ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs;
    if (ImGui::Begin("##info", nullptr, flags)) {
        ImGui::Text("Frame: %.1f ms", info.frameMilliseconds);
        ImGui::Text("Live tracking: %s   Continuous tracking: %s",
                    scene.interactiveTracking ? "on" : "off",
                    scene.continuousTracking ? "on" : "off");
        if (info.styluses == 0) {
            ImGui::TextUnformatted("Styluses: none attached");
        } else {
            ImGui::Text("Styluses: %d attached", info.styluses);
        }
        const bool running = solves.solveRunning(0);
        const bool first = solves.solveRunning(1), second = solves.solveRunning(2);
        ImGui::Text("Solve: %s", running ? (first && second ? "arms 1 and 2 running"
                                            : first         ? "arm 1 running"
                                                            : "arm 2 running")
                                         : "idle");
    }
    ImGui::End();
}

} // namespace tolvane::studio
