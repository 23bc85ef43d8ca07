// SPDX-License-Identifier: Apache-2.0
// The insight panel and its tabs.
#include "studio/insight_panel.hpp"

#include <imgui.h>

#include "app/scene_state.hpp"
#include "studio/reach_view.hpp"
#include "studio/solver_view.hpp"
#include "studio/stylus_panel.hpp"
#include "studio/timeline_panel.hpp"
#include "studio/view_snapshot.hpp"

namespace tolvane::studio {

namespace {

// Milliseconds of slice cells solved between two frames.
constexpr double kReachMillisecondsPerFrame = 8.0;

} // namespace

void drawInsightPanel(float left, float width, float height) {
    ImGui::SetNextWindowPos(ImVec2(left, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBackground;
    if (ImGui::Begin("Solver, reach and styluses", nullptr, flags)) {
        if (ImGui::Button("Save view as PNG (F12)")) {
            requestViewPicture();
        }
        ImGui::SameLine();
        ImGui::TextDisabled("tolvane-view-001.png, ...");
        if (ImGui::BeginTabBar("insight")) {
            if (ImGui::BeginTabItem("Solver")) {
                drawSolverTab();
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Reach")) {
                drawReachTab();
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Styluses")) {
                drawStylusTab();
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Replay")) {
                drawReplayTab();
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
    }
    ImGui::End();
}

void drawInsightScene() {
    drawReachScene();
    drawSolverScene();
}

bool insightBetweenFrames() {
    announceRecordingStart();
    const bool cellsLeft = computeReachBetweenFrames(kReachMillisecondsPerFrame);
    return cellsLeft || scene.hapticsActive > 0;
}

} // namespace tolvane::studio
