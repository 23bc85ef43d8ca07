// SPDX-License-Identifier: Apache-2.0
// The studio's frame and its panel.
#include "studio/studio_frame.hpp"

#include <GL/gl.h>
#include <GL/glu.h>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/exit_path.hpp"
#include "app/frame_loop.hpp"
#include "studio/insight_panel.hpp"
#include "studio/panel_frames.hpp"
#include "studio/pose_file.hpp"
#include "studio/studio_state.hpp"
#include "studio/ui_pixels.hpp"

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
    const char* viewerPace = "Viewer's pace";
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::SetNextItemWidth(
        -(ImGui::CalcTextSize(viewerPace).x + 2 * style.FramePadding.x + style.ItemSpacing.x));
    if (ImGui::SliderInt("##pace", &ms, 0, 1000, ms == 0 ? "one pass a frame" : "%d ms a pass",
                         ImGuiSliderFlags_AlwaysClamp)) {
        solves.setPassMilliseconds(ms);
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("the pause between two passes of an animated solve (%d ms by default)",
                          kDefaultPassMilliseconds);
    }
    ImGui::SameLine();
    if (ImGui::Button(viewerPace)) {
        solves.setPassMilliseconds(kViewerPassMilliseconds);
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%d ms a pass, as the viewer's animated solves", kViewerPassMilliseconds);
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

void drawPanel(Studio& studio, const Box& box) {
    LayoutSettings& settings = studio.layout.settings;
    if (!settings.leftOpen) {
        if (panelStrip("##leftstrip", box, ">", "show the panel of the arms and the view")) {
            settings.leftOpen = true;
        }
        return;
    }
    ImGui::SetNextWindowPos(ImVec2(box.x, box.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(box.w, box.h), ImGuiCond_Always);
    ImGui::SetNextWindowCollapsed(false, ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground;
    const bool shown = ImGui::Begin("Tolvane Studio", nullptr, flags);
    if (ImGui::IsWindowCollapsed()) {
        settings.leftOpen = false; // its title bar's arrow folds it to a strip
    } else if (shown) {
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
        if (ImGui::CollapsingHeader("Window", ImGuiTreeNodeFlags_DefaultOpen)) {
            windowSection(settings);
        }
    }
    ImGui::End();
    panelEdge("##leftedge", box.x + box.w, box.h, settings.scale, settings.leftWidth, +1);
}

void FrameClock::begin(TimePoint t) {
    if (started_) {
        shown_ = followed_ ? std::chrono::duration<double, std::milli>(t - start_).count() : ownMs_;
    }
    start_ = t;
    started_ = true;
    followed_ = false;
}

void FrameClock::swapped(TimePoint t) {
    ownMs_ = std::chrono::duration<double, std::milli>(t - start_).count();
}

void studioDisplay(Studio& studio) {
    exitIfSignalled();
    StudioFrames& frames = studio.frames;
    frames.clock.begin(std::chrono::steady_clock::now());
    const SceneState& scene = studio.scene;
    // The update: the styluses' frame and tracking's solves, whose outcomes the panels show.
    studio.replayWatch.beforeUpdate(studio.sequence);
    updateFrame();
    {
        // A replay's end is the Replay tab's message too.
        const unsigned long logVersion = studio.log.version();
        const std::size_t logSize = studio.log.text().size();
        studio.replayWatch.afterUpdate();
        std::string ended = printedSince(studio.log, logSize, logVersion);
        if (!ended.empty()) {
            studio.tabMessages.replay = std::move(ended);
        }
    }
    studio.solves.noteTrackedSolves();
    const DrawnScene drawn = copyDrawnScene(scene);
    clearFrame();
    takeDrawnFrame(drawScene(drawn, CameraPlacement{applyDrawnCamera, &studio}));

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

    applyUiScale(studio.layout);
    ImGui_ImplOpenGL2_NewFrame(); // makes the font atlas on the first frame and after a rescale
    sampleFontAtlasNearest();
    ImGui_ImplGLUT_NewFrame();
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    LayoutSettings& settings = studio.layout.settings;
    const LayoutSettings before = settings;
    const PanelLayout layout = layoutPanels(settings, size.x, size.y);
    const Box& area = layout.view;
    FrameInfo info;
    info.frameMilliseconds = frames.clock.milliseconds();
    info.styluses = scene.hapticsActive > 0 ? attachedStyluses() : 0;
    // Never wider than the view: on a narrow one its lines are cut at the view's left edge.
    ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(std::max(1.0f, area.w - 20), size.y));
    drawInfoOverlay(info, studio.solves, area.x + area.w);
    // The labels keep clear of what lies over the view: the overlay, the hint line, the triad.
    std::vector<Box> keepOut;
    if (const ImGuiWindow* overlay = ImGui::FindWindowByName("##info")) {
        keepOut.push_back(Box{overlay->Pos.x, overlay->Pos.y, overlay->Size.x, overlay->Size.y});
    }
    const float hintTop = drawHelp(studio.help, layout.right.x, size.y, area.x, area.y + area.h);
    keepOut.push_back(Box{area.x, hintTop, area.w, area.y + area.h - hintTop});
    // The triad sits in the view's bottom left corner, above the hint line.
    const Box triadArea{area.x, area.y, area.w, hintTop - area.y};
    const float em = ImGui::GetFontSize();
    keepOut.push_back(Box{area.x, hintTop - 7 * em, 7 * em, 7 * em});
    drawAxisTriad(view, triadArea);
    drawSceneLabels(studio.solves, view, area, keepOut);
    drawPanel(studio, layout.left);
    if (settings.rightOpen) {
        drawInsightPanel(studio, layout.right.x, layout.right.w, layout.right.h);
        panelEdge("##rightedge", layout.right.x, layout.right.h, settings.scale,
                  settings.rightWidth, -1);
    } else if (panelStrip("##rightstrip", layout.right, "<",
                          "show the panel of the solver, reach, styluses and replays")) {
        settings.rightOpen = true;
    }
    drawLogPanel(studio.log, layout.log.x, layout.log.y, layout.log.w, layout.log.h,
                 settings.logOpen);
    ImGui::Render();
    paintPanelBackgrounds(layout, int(size.y));
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    if (!(before == settings)) {
        fitView(int(size.x), int(size.y), settings); // the view takes what the panels now leave
        frames.schedule.want(2);
    }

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
    frames.clock.swapped(std::chrono::steady_clock::now());
    frames.schedule.sliceWorked = insightBetweenFrames(studio);
}

void fitView(int width, int height, const LayoutSettings& settings) {
    reshape(width, height);
    GLint full[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, full); // the window as reshape left it, sized back or not
    const Box view = layoutPanels(settings, float(full[2]), float(full[3])).view;
    const int x = std::min(int(view.x), full[2] - 1);
    const int w = std::max(1, int(view.w));
    const int h = std::max(1, int(view.h));
    const int y = std::max(0, full[3] - int(view.y) - h); // GL's origin is bottom left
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
    const FrameDue due = schedule.next(events);
    studio.frames.clock.setFollowedAtOnce(due.draw || due.idle);
    return due;
}

} // namespace tolvane::studio
