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
#include "haptics/haptic_session.hpp"
#include "studio/insight_panel.hpp"
#include "studio/pose_file.hpp"
#include "studio/studio_state.hpp"

namespace tolvane::studio {

namespace {

// Places the studio's orbit camera and keeps the projection it gave; `context` is the Studio
// being drawn.
void applyDrawnCamera(void* context) {
    Studio& studio = *static_cast<Studio*>(context);
    applyStudioCamera(studio.input, studio.scene.viewDirection);
}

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

void viewButtons(Studio& studio) {
    SceneState& scene = studio.scene;
    Camera& camera = studio.input.camera;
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

void solvingSection(Studio& studio) {
    SceneState& scene = studio.scene;
    SolveDriver& solves = studio.solves;
    int ms = solves.passMilliseconds();
    ImGui::SetNextItemWidth(-150);
    if (ImGui::SliderInt("ms per pass", &ms, 0, 1000, ms == 0 ? "one pass a frame" : "%d ms",
                         ImGuiSliderFlags_AlwaysClamp)) {
        solves.setPassMilliseconds(ms);
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("the pause between two passes of a solve (the viewer's: 250 ms)");
    }
    if (ImGui::Button("Solve both (@)")) {
        solves.startBothSolves();
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(!solves.solveRunning(0));
    if (ImGui::Button("Stop all (Escape)")) {
        solves.stopAllSolves();
    }
    ImGui::EndDisabled();
    bool live = scene.interactiveTracking != 0;
    if (ImGui::Checkbox("Live tracking: both arms follow their targets", &live)) {
        scene.interactiveTracking = live ? 1 : 0;
        solves.followTargets();
    }
    bool continuous = scene.continuousTracking != 0;
    ImGui::BeginDisabled(scene.hapticsActive == 0);
    if (ImGui::Checkbox("Continuous tracking: targets from the styluses", &continuous)) {
        scene.continuousTracking = continuous ? 1 : 0;
    }
    ImGui::EndDisabled();
}

void posesSection(Studio& studio) {
    char* poseFile = studio.files.poseFile;
    ImGui::SetNextItemWidth(-1);
    ImGui::InputText("##posefile", poseFile, sizeof studio.files.poseFile);
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("the pose file: both arms' angles and targets, the hand orientation");
    }
    if (ImGui::Button("Save pose (Ctrl+S)")) {
        savePoseFile(studio.scene, studio.files, poseFile);
    }
    ImGui::SameLine();
    if (ImGui::Button("Load pose (Ctrl+O)")) {
        studio.solves.stopAllSolves();
        loadPoseFile(studio.scene, poseFile);
    }
}

} // namespace

void drawPanel(Studio& studio, float height) {
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(kPanelWidth, height), ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBackground;
    if (ImGui::Begin("Tolvane Studio", nullptr, flags)) {
        if (ImGui::Button("Help (F1)")) {
            studio.help.setOpen(!studio.help.open());
        }
        ImGui::SameLine();
        drawUndoButtons(studio);
        ImGui::SameLine();
        ImGui::TextDisabled("degrees and cm");
        drawArmSection(studio, 1);
        drawArmSection(studio, 2);
        drawHandSection(studio);
        if (ImGui::CollapsingHeader("Solving and tracking", ImGuiTreeNodeFlags_DefaultOpen)) {
            solvingSection(studio);
        }
        if (ImGui::CollapsingHeader("View", ImGuiTreeNodeFlags_DefaultOpen)) {
            viewButtons(studio);
        }
        if (ImGui::CollapsingHeader("Pose file", ImGuiTreeNodeFlags_DefaultOpen)) {
            posesSection(studio);
        }
    }
    ImGui::End();
}

void studioDisplay(Studio& studio) {
    exitIfSignalled();
    const auto start = std::chrono::steady_clock::now();
    StudioFrames& frames = studio.frames;
    const SceneState& scene = studio.scene;
    // The update: the styluses' frame and tracking's solves, whose outcomes the panels show.
    updateFrame();
    studio.solves.noteTrackedSolves();
    clearFrame();
    takeDrawnFrame(drawScene(CameraPlacement{applyDrawnCamera, &studio}));

    InputState& in = studio.input;
    const Projection& view = in.projection;
    if (in.recentreRequested) {
        recentreAt(in, depthAt(view, in.recentreX, in.recentreY));
        frames.schedule.want(1);
    }
    glPushMatrix();
    glLoadMatrixd(view.modelview);
    drawTargetMarkers(studio.marker, scene, in.target.arm != 0 ? in.target.arm : in.hovered);
    drawInsightScene(studio);
    glPopMatrix();

    ImGui_ImplOpenGL2_NewFrame(); // makes the font atlas on the first frame
    sampleFontAtlasNearest();
    ImGui_ImplGLUT_NewFrame();
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    drawSceneLabels(studio.solves, view);
    drawPanel(studio, size.y);
    drawInsightPanel(studio, size.x - kInsightWidth, kInsightWidth, size.y);
    const float viewRight = size.x - kInsightWidth; // the view and the log end at the insight panel
    drawLogPanel(studio.log, kPanelWidth, size.y - kLogHeight, viewRight - kPanelWidth, kLogHeight);
    FrameInfo info;
    info.frameMilliseconds = frames.lastMilliseconds;
    info.styluses = scene.hapticsActive > 0 ? (hapticSession.hapticContext2 != 0 ? 2 : 1) : 0;
    drawInfoOverlay(info, studio.solves, viewRight);
    drawHelp(studio.help, viewRight, size.y, kPanelWidth, size.y - kLogHeight);
    ImGui::Render();
    paintPanelBackgrounds(int(size.x), int(size.y));
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());

    frames.lastMilliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++frames.schedule.drawn;
    if (studio.log.version() != frames.logSeen) {
        frames.logSeen = studio.log.version();
        frames.schedule.want(2); // the log panel follows its end over two frames
    }
    // A picture is taken once no frame follows this one, so that it is what the window goes on
    // showing; while frames follow one another anyway (styluses, a solve a frame, a slice being
    // computed), at once.
    const bool continuous =
        scene.hapticsActive > 0 ||
        (studio.solves.passMilliseconds() == 0 && studio.solves.solveRunning(0)) ||
        (studio.reach.settings.show && !studio.reach.slice.complete());
    savePicturesOfFrame(studio, view.viewport, frames.schedule.owed == 0 || continuous);
    presentFrame();
    frames.schedule.sliceWorked = insightBetweenFrames(studio);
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

FrameDue takeFrameDue(Studio& studio, bool solveEachFrame) {
    FrameSchedule& schedule = studio.frames.schedule;
    FrameEvents events;
    events.solveEachFrame = solveEachFrame;
    events.sliceWorked = schedule.sliceWorked;
    events.stylusesMoving = stylusesMoving(studio.scene);
    schedule.sliceWorked = false;
    return schedule.next(events);
}

} // namespace tolvane::studio
