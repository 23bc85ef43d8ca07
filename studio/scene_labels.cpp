// SPDX-License-Identifier: Apache-2.0
// Labels and overlay of the studio's 3-D view.
#include "studio/scene_labels.hpp"

#include <GL/gl.h>
#include <imgui.h>

#include <string>

#include "kinematics/arm_geometry.hpp"
#include "render/primitives.hpp"
#include "studio/arms_panel.hpp"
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

// A label centred offsetY pixels below the window position of world point p (above when
// negative), or with `right` starting just right of it.
void label(ImDrawList* list, const Projection& view, const Vec3d& p, const char* text,
           unsigned int colour, float offsetY, bool right = false) {
    double x = 0, y = 0;
    if (!toWindow(view, p, x, y)) {
        return;
    }
    const ImVec2 size = ImGui::CalcTextSize(text);
    const float left = right ? float(x) + 10 : float(x) - size.x / 2;
    outlinedText(list, ImVec2(left, float(y) + offsetY), colour, text);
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

void drawSceneLabels(const SolveDriver& solves, const Projection& view) {
    const SceneState& scene = solves.scene();
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    const unsigned int white = IM_COL32(235, 235, 245, 255);
    for (int arm = 1; arm <= 2; ++arm) {
        const Vec3f& base = armModel(arm).base;
        label(list, view, Vec3d{base.x, base.y, base.z}, arm == 1 ? "Arm 1" : "Arm 2", white, 12);
    }
    const unsigned int targetColours[2] = {IM_COL32(255, 220, 60, 255),
                                           IM_COL32(90, 210, 255, 255)};
    for (int arm = 1; arm <= 2; ++arm) {
        const Vec3d p = targetInWorld(scene, arm);
        label(list, view, p, arm == 1 ? "Target 1" : "Target 2", targetColours[arm - 1], -30);
        const std::string status = solves.statusText(arm);
        if (!status.empty()) {
            label(list, view, p, status.c_str(), statusColour(solves, arm), 14);
        }
    }
    const Vec3d proxy{scene.endProxy.x, scene.endProxy.y, scene.endProxy.z};
    label(list, view, proxy, "End proxy", IM_COL32(140, 255, 140, 255), -22, true);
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
