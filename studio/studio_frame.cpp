// SPDX-License-Identifier: Apache-2.0
// The studio's frame and its panel.
#include "studio/studio_frame.hpp"

#include <GL/gl.h>
#include <GL/glu.h>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "app/exit_path.hpp"
#include "app/frame_loop.hpp"
#include "app/scene_state.hpp"
#include "haptics/haptic_session.hpp"
#include "studio/arms_panel.hpp"
#include "studio/console_log.hpp"
#include "studio/help_overlay.hpp"
#include "studio/insight_panel.hpp"
#include "studio/pose_file.hpp"
#include "studio/reach_view.hpp"
#include "studio/scene_labels.hpp"
#include "studio/solve_driver.hpp"
#include "studio/studio_input.hpp"

namespace tolvane::studio {

namespace {

// The studio's frames: when the next is owed, and what the last one measured and showed.
struct Frames {
    FrameSchedule schedule;
    double lastMilliseconds = 0; // how long the last frame took to draw
    unsigned long logSeen = 0;   // the log's version the last frame showed
};

Frames studioFrames;

// The depth buffer's value at window pixel (x, y), top-left origin; 1 (far) outside the view.
double depthAt(const Projection& view, int x, int y) {
    const int glY = view.viewport[1] + view.viewport[3] - 1 - y;
    if (x < view.viewport[0] || x >= view.viewport[0] + view.viewport[2] ||
        glY < view.viewport[1] || glY >= view.viewport[1] + view.viewport[3]) {
        return 1.0;
    }
    GLfloat depth = 1.0f;
    glReadPixels(x, glY, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

// The panels' backgrounds, painted as scissored clears: ImGui would draw each as a textured,
// blended quad, which costs a software renderer more than all the rest of the panels together.
// The panels themselves are drawn without a background of their own.
void paintPanelBackgrounds(int width, int height) {
    const int logHeight = int(kLogHeight);
    glEnable(GL_SCISSOR_TEST);
    glClearColor(0.06f, 0.06f, 0.07f, 1.0f);
    glScissor(0, 0, int(kPanelWidth), height);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(int(kPanelWidth), 0, std::max(0, width - int(kPanelWidth)), logHeight);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(std::max(0, width - int(kInsightWidth)), 0, int(kInsightWidth), height);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// The font atlas sampled at its nearest texel: ImGui places every glyph and fill on whole pixels,
// texel for pixel, so the picture is the one linear filtering gives, while a software renderer
// spends much less on each textured pixel. The backend makes the atlas linear; checked each
// frame, as a new context makes a new atlas.
void sampleFontAtlasNearest() {
    const ImTextureID atlas = ImGui::GetIO().Fonts->TexID;
    if (atlas == nullptr) {
        return;
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, GLuint(reinterpret_cast<intptr_t>(atlas)));
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    if (filter != GL_NEAREST) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glBindTexture(GL_TEXTURE_2D, GLuint(bound));
}

void viewButtons() {
    Camera& camera = input().camera;
    const struct {
        const char* label;
        View view;
        const char* tip;
    } views[] = {{"Home", View::Home, "the start view (Home key)"},
                 {"Front", View::Front, "from +x, arm 1 on the left (f)"},
                 {"Side", View::Side, "from -y, arm 1 in front (s)"},
                 {"Top", View::Top, "from above (t)"},
                 {"Iso", View::Iso, "from between front, side and top (i)"}};
    for (const auto& v : views) {
        if (v.view != View::Home) {
            ImGui::SameLine();
        }
        if (ImGui::Button(v.label)) {
            setView(camera, v.view);
        }
        if (ImGui::IsItemHovered()) {
            ImGui::SetTooltip("%s", v.tip);
        }
    }
    ImGui::Checkbox("Headlight (h)", &camera.headlight);
    ImGui::SameLine();
    bool model = scene.showModel != 0, axes = scene.showAxes != 0, ccd = scene.showCcdAxes != 0;
    if (ImGui::Checkbox("Arms", &model)) {
        scene.showModel = model ? 1 : 0;
    }
    ImGui::SameLine();
    if (ImGui::Checkbox("Axes", &axes)) {
        scene.showAxes = axes ? 1 : 0;
    }
    ImGui::SameLine();
    if (ImGui::Checkbox("Chain frames", &ccd)) {
        scene.showCcdAxes = ccd ? 1 : 0;
    }
    ImGui::TextUnformatted("Up axis:");
    const char* ups[3] = {"Y (y)", "Z (z)", "X (x)"};
    for (int d : {1, 0, 2}) {
        ImGui::SameLine();
        ImGui::RadioButton(ups[d], &scene.viewDirection, d);
    }
}

void solvingSection() {
    int ms = passMilliseconds();
    ImGui::SetNextItemWidth(-150);
    if (ImGui::SliderInt("ms per pass", &ms, 0, 1000, ms == 0 ? "one pass a frame" : "%d ms",
                         ImGuiSliderFlags_AlwaysClamp)) {
        setPassMilliseconds(ms);
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("the pause between two passes of a solve (the viewer's: 250 ms)");
    }
    if (ImGui::Button("Solve both (@)")) {
        startBothSolves();
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(!solveRunning(0));
    if (ImGui::Button("Stop all (Escape)")) {
        stopAllSolves();
    }
    ImGui::EndDisabled();
    bool live = scene.interactiveTracking != 0;
    if (ImGui::Checkbox("Live tracking: both arms follow their targets", &live)) {
        scene.interactiveTracking = live ? 1 : 0;
        followTargets();
    }
    bool continuous = scene.continuousTracking != 0;
    ImGui::BeginDisabled(scene.hapticsActive == 0);
    if (ImGui::Checkbox("Continuous tracking: targets from the styluses", &continuous)) {
        scene.continuousTracking = continuous ? 1 : 0;
    }
    ImGui::EndDisabled();
}

void posesSection() {
    InputState& in = input();
    ImGui::SetNextItemWidth(-1);
    ImGui::InputText("##posefile", in.poseFile, sizeof in.poseFile);
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("the pose file: both arms' angles and targets, the hand orientation");
    }
    if (ImGui::Button("Save pose (Ctrl+S)")) {
        savePoseFile(in.poseFile);
    }
    ImGui::SameLine();
    if (ImGui::Button("Load pose (Ctrl+O)")) {
        stopAllSolves();
        loadPoseFile(in.poseFile);
    }
}

} // namespace

void drawPanel(float height) {
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(kPanelWidth, height), ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBackground;
    if (ImGui::Begin("Tolvane Studio", nullptr, flags)) {
        if (ImGui::Button("Help (F1)")) {
            setHelpOpen(!helpOpen());
        }
        ImGui::SameLine();
        ImGui::TextDisabled("angles in degrees, lengths in cm");
        drawArmSection(1);
        drawArmSection(2);
        if (ImGui::CollapsingHeader("Solving and tracking", ImGuiTreeNodeFlags_DefaultOpen)) {
            solvingSection();
        }
        if (ImGui::CollapsingHeader("View", ImGuiTreeNodeFlags_DefaultOpen)) {
            viewButtons();
        }
        if (ImGui::CollapsingHeader("Pose file", ImGuiTreeNodeFlags_DefaultOpen)) {
            posesSection();
        }
    }
    ImGui::End();
}

void studioDisplay() {
    exitIfSignalled();
    const auto start = std::chrono::steady_clock::now();
    updateFrame();
    clearFrame();
    takeDrawnFrame(drawScene(applyStudioCamera));
    noteTrackedSolves(); // the panels then show the solves this frame's tracking ran

    InputState& in = input();
    const Projection& view = lastProjection();
    if (in.recentreRequested) {
        recentreAt(depthAt(view, in.recentreX, in.recentreY));
        wantFrames(1);
    }
    glPushMatrix();
    glLoadMatrixd(view.modelview);
    drawTargetMarkers(in.target.arm != 0 ? in.target.arm : in.hovered);
    drawInsightScene();
    glPopMatrix();

    ImGui_ImplOpenGL2_NewFrame(); // makes the font atlas on the first frame
    sampleFontAtlasNearest();
    ImGui_ImplGLUT_NewFrame();
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    drawSceneLabels(view);
    drawPanel(size.y);
    drawInsightPanel(size.x - kInsightWidth, kInsightWidth, size.y);
    const float viewRight = size.x - kInsightWidth; // the view and the log end at the insight panel
    drawLogPanel(kPanelWidth, size.y - kLogHeight, viewRight - kPanelWidth, kLogHeight);
    FrameInfo info;
    info.frameMilliseconds = studioFrames.lastMilliseconds;
    info.styluses = scene.hapticsActive > 0 ? (hapticSession.hapticContext2 != 0 ? 2 : 1) : 0;
    drawInfoOverlay(info, viewRight);
    drawHelp(viewRight, size.y, kPanelWidth, size.y - kLogHeight);
    ImGui::Render();
    paintPanelBackgrounds(int(size.x), int(size.y));
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());

    studioFrames.lastMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++studioFrames.schedule.drawn;
    if (logVersion() != studioFrames.logSeen) {
        studioFrames.logSeen = logVersion();
        wantFrames(2); // the log panel follows its end over two frames
    }
    // A picture is taken once no frame follows this one, so that it is what the window goes on
    // showing; while frames follow one another anyway (styluses, a solve a frame, a slice being
    // computed), at once.
    const bool continuous = scene.hapticsActive > 0 ||
                            (passMilliseconds() == 0 && solveRunning(0)) ||
                            (reachView().show && !reachSlice().complete());
    savePicturesOfFrame(view.viewport, studioFrames.schedule.owed == 0 || continuous);
    presentFrame();
    studioFrames.schedule.sliceWorked = insightBetweenFrames();
}

void fitView(int width, int height) {
    reshape(width, height);
    GLint full[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, full); // the window as reshape left it, sized back or not
    const int x = std::min(int(kPanelWidth), full[2] - 1);
    const int y = std::min(int(kLogHeight), full[3] - 1);
    const int w = std::max(1, full[2] - x - int(kInsightWidth));
    const int h = std::max(1, full[3] - y);
    glViewport(x, y, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(65.0, double(w) / double(h), 3.0, 800.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void wantFrames(int frames) {
    studioFrames.schedule.want(frames);
}

FrameDue takeFrameDue(bool solveEachFrame) {
    FrameEvents events;
    events.solveEachFrame = solveEachFrame;
    events.sliceWorked = studioFrames.schedule.sliceWorked;
    events.stylusesMoving = stylusesMoving();
    studioFrames.schedule.sliceWorked = false;
    return studioFrames.schedule.next(events);
}

long framesDrawn() {
    return studioFrames.schedule.drawn;
}

} // namespace tolvane::studio
