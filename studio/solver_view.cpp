// SPDX-License-Identifier: Apache-2.0
// The solver view: the trace of each arm's solve, its tab and its drawing in the scene.
#include "studio/solver_view.hpp"

#include <GL/gl.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kinematics/arm_geometry.hpp"
#include "studio/arms_panel.hpp"
#include "studio/solve_driver.hpp"
#include "studio/ui_pixels.hpp"

namespace tolvane::studio {

namespace {

// Copies one moment of the stepper into a value, so later steps don't alter passes already stored.
// The stepper must have finished its step first, because the joints, points, error and aims are
// all read as they stand now. The wrist comes from wristCentre(), while the shoulder and elbow
// come straight from the chain.
TracePass passOf(const CcdStepper& stepper, const JointAngles& angles) {
    TracePass p;
    p.angles = angles;
    p.shoulder = xyzOf(stepper.chain.shoulder);
    p.elbow = xyzOf(stepper.chain.elbow);
    p.wrist = stepper.wristCentre();
    p.error = stepper.error();
    p.elbowFrom = stepper.elbowAimFrom();
    p.elbowAim = stepper.elbowAim();
    p.shoulderAim = stepper.shoulderAim();
    p.shoulderTurned = stepper.shoulderTurned();
    return p;
}

} // namespace

// Drops whatever the trace held and stores the start pose as passes[0], so that index k is pass k
// from then on. It has to run before traceStep, which ignores a trace with no passes or one of
// another arm.
void traceBegin(SolverTrace& t, const CcdStepper& stepper, const JointAngles& angles) {
    t = SolverTrace{};
    t.arm = stepper.arm;
    t.target = stepper.targetPoint();
    TracePass start = passOf(stepper, angles);
    start.elbowAim = Vec3f{};
    start.shoulderAim = Vec3f{};
    start.shoulderTurned = false; // no pass has aimed anything yet
    t.passes.push_back(start);
    t.ended = stepper.ended();
}

// Called after a step, it places the pass by the stepper's own count. With passes 0 to 2 stored
// (size 3), a count of 3 appends passes[3], while a count still at 2 overwrites passes[2] with the
// final pose. With only the start pose stored and a count of 0, the pose is appended as passes[1]
// and counted stays 0.
void traceStep(SolverTrace& t, const CcdStepper& stepper, const JointAngles& angles) {
    if (t.arm != stepper.arm || t.passes.empty()) {
        return; // not begun by traceBegin
    }
    const TracePass p = passOf(stepper, angles);
    const int counted = stepper.passes();
    if (counted >= int(t.passes.size())) {
        t.passes.push_back(p);
    } else if (counted > 0) {
        t.passes[std::size_t(counted)] = p; // ended by the elbow step: no pass counted
    } else {
        t.passes.push_back(p); // the first step reached it uncounted: shown, not plotted
    }
    t.counted = counted;
    t.ended = stepper.ended();
}

// Element 0 is the error of pass 1, as the start pose at index 0 is skipped. The second bound
// leaves out a final pose that was stored but not counted, so a solve that ended with counted at 0
// gives an empty list.
std::vector<double> passErrors(const SolverTrace& t) {
    std::vector<double> errors;
    for (std::size_t i = 1; i < t.passes.size() && int(i) <= t.counted; ++i) {
        errors.push_back(t.passes[i].error);
    }
    return errors;
}

// --- the view ---

namespace {

constexpr float kSuccessLog = -1.0f; // log10 of the 0.1 cm the solver counts as reached

void vertex(const Vec3f& p) {
    glVertex3f(p.x, p.y, p.z);
}

// The chain of one pass: base, shoulder, elbow, wrist centre.
void drawSkeleton(const TracePass& p, float r, float g, float b, float a) {
    glColor4f(r, g, b, a);
    glBegin(GL_LINE_STRIP);
    // The points are in the arm's own base frame, so the base is the origin; the caller has to
    // translate for arm 2 beforehand.
    vertex(Vec3f{0, 0, 0});
    vertex(p.shoulder);
    vertex(p.elbow);
    vertex(p.wrist);
    glEnd();
    glBegin(GL_POINTS);
    vertex(p.elbow);
    vertex(p.wrist);
    glEnd();
}

// The plot's vertical scale: whole decades around the values and the 0.1 cm line.
void plotScale(const std::vector<float>& v, float& low, float& high) {
    // Starting one decade either side of the 0.1 cm line gives -2 to 0 even with no values, so
    // high - low is never zero when errorPlot divides by it. An error of 21.795 cm has log10 of
    // about 1.34, which raises high to 2.
    low = kSuccessLog - 1;
    high = kSuccessLog + 1;
    for (float x : v) {
        low = std::min(low, std::floor(x));
        high = std::max(high, std::ceil(x));
    }
}

// Negative decades need as many decimals as their size: -2 prints "0.01 cm" with two decimals,
// while 1 prints "10 cm" with none.
void decadeLabel(char* text, std::size_t size, int decade) {
    if (decade >= 0) {
        std::snprintf(text, size, "%.0f cm", std::pow(10.0, decade));
    } else {
        std::snprintf(text, size, "%.*f cm", -decade, std::pow(10.0, decade));
    }
}

// `history`: the trace is no longer the arm's, and its line is dimmed.
void errorPlot(SolverViewSettings& view, SolveDriver& solves, const SolverTrace& t, bool history) {
    // values[i] belongs to pass i + 1, which is why pass numbers are shifted by one wherever they
    // are mapped to the plot below.
    const std::vector<float> values = plotValues(t);
    float low = 0, high = 0;
    plotScale(values, low, high);
    ImGui::TextUnformatted("Error per pass (cm, log scale); click a pass to show it");
    const float labelWidth = ImGui::CalcTextSize("0.001 cm ").x;
    // Moves the plot right to leave a strip for the decade labels, which are drawn back into it at
    // a.x - labelWidth.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + labelWidth);
    const ImVec2 size(ImGui::GetWindowContentRegionMax().x - ImGui::GetCursorPosX(), uiPixels(130));
    ImGui::PushStyleColor(ImGuiCol_PlotLines,
                          history ? IM_COL32(150, 125, 70, 255) : IM_COL32(255, 200, 60, 255));
    // With no values the count passed is 0, and &low merely provides a valid pointer.
    ImGui::PlotLines("##errors", values.empty() ? &low : values.data(), int(values.size()), 0,
                     values.empty() ? "no pass yet" : nullptr, low, high, size);
    ImGui::PopStyleColor();
    // These queries describe the last item submitted, so they must come straight after PlotLines
    // and before the pass labels below, which are items too.
    const ImVec2 a = ImGui::GetItemRectMin(), b = ImGui::GetItemRectMax();
    const bool hovered = ImGui::IsItemHovered();
    const bool clicked = ImGui::IsItemClicked();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImGuiStyle& style = ImGui::GetStyle();
    // PlotLines draws its curve inside the frame padding; using the same inner rectangle keeps the
    // grid, the 0.1 cm line and the marker aligned with the curve.
    const float top = a.y + style.FramePadding.y, bottom = b.y - style.FramePadding.y;
    const float left = a.x + style.FramePadding.x, right = b.x - style.FramePadding.x;
    // Screen y grows downwards, so low maps to bottom and high to top. With a scale of -2 to 2,
    // the 0.1 cm line at -1 lies a quarter of the height above the bottom.
    auto yOf = [&](float v) { return bottom - (v - low) / (high - low) * (bottom - top); };
    for (int d = int(low); d <= int(high); ++d) {
        char text[32];
        decadeLabel(text, sizeof text, d);
        const float y = yOf(float(d));
        draw->AddText(ImVec2(a.x - labelWidth, y - ImGui::GetFontSize() / 2),
                      IM_COL32(200, 200, 200, 255), text);
        draw->AddLine(ImVec2(left, y), ImVec2(right, y), IM_COL32(255, 255, 255, 40));
    }
    const float line = yOf(kSuccessLog);
    draw->AddLine(ImVec2(left, line), ImVec2(right, line), IM_COL32(80, 220, 80, 255), 1.5f);
    draw->AddText(ImVec2(right - ImGui::CalcTextSize("reached below 0.1 cm").x - 2, line),
                  IM_COL32(80, 220, 80, 255), "reached below 0.1 cm");
    const int n = int(values.size());
    if (n > 0) {
        char first[16], last[16];
        std::snprintf(first, sizeof first, "pass 1");
        std::snprintf(last, sizeof last, "pass %d", n);
        ImGui::SetCursorPosX(ImGui::GetCursorPosX() + labelWidth);
        ImGui::TextDisabled("%s", first);
        ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - ImGui::CalcTextSize(last).x);
        ImGui::TextDisabled("%s", last);
    }
    // Pass 1 lies at the left edge and pass n at the right: with n = 5, pass 3 is at 2/4, the
    // middle. A single pass would divide zero by zero, hence the separate case.
    auto xOf = [&](int pass) {
        return n <= 1 ? left : left + float(pass - 1) / float(n - 1) * (right - left);
    };
    const int shown = shownPass(view, solves);
    // No marker for the start pose (0), an empty trace (-1) or an uncounted final pose, none of
    // which has a point on the curve.
    if (shown >= 1 && shown <= n) {
        draw->AddLine(ImVec2(xOf(shown), top), ImVec2(xOf(shown), bottom),
                      IM_COL32(255, 160, 40, 255));
    }
    if (n > 0 && (hovered || clicked)) {
        // The inverse of xOf, rounded to the nearest pass: with n = 11 and the mouse at 0.32 of
        // the width, 3.2 rounds to 3 and gives pass 4. The clamp covers the frame padding, where
        // the mouse is over the item but outside left to right.
        const float mx = ImGui::GetIO().MousePos.x;
        const int pass =
            n == 1 ? 1
                   : std::clamp(int(std::lround((mx - left) / (right - left) * float(n - 1))) + 1,
                                1, n);
        ImGui::SetTooltip("pass %d: error %.3f cm", pass, t.passes[std::size_t(pass)].error);
        if (clicked) {
            pickPass(view, solves, pass);
        }
    }
}

// Needs a trace with at least one pass, since the clamp before indexing requires last to be 0 or
// more; drawSolverTab checks this before the section is drawn.
void passSection(SolverViewSettings& view, SolveDriver& solves, const SolverTrace& t) {
    int k = shownPass(view, solves);
    const int last = int(t.passes.size()) - 1;
    ImGui::SetNextItemWidth(-uiPixels(150));
    // The slider edits a local copy, and only pickPass changes the view and poses the arm. A
    // number typed into the slider can lie outside its range; pickPass then refuses it, and the
    // clamp below keeps the index valid.
    if (ImGui::SliderInt("pass shown", &k, 0, last, k == 0 ? "start pose" : "pass %d")) {
        pickPass(view, solves, k);
    }
    ImGui::SameLine();
    if (ImGui::SmallButton("Latest")) {
        // A negative pick makes shownPass follow the last pass, also while a running solve adds
        // more.
        view.picked = -1;
    }
    const TracePass& p = t.passes[std::size_t(std::clamp(k, 0, last))];
    ImGui::Text("Wrist centre (%.2f, %.2f, %.2f) cm, error %.3f cm", double(p.wrist.x),
                double(p.wrist.y), double(p.wrist.z), p.error);
    if (k > 0) {
        ImGui::TextColored(ImVec4(1.0f, 0.6f, 0.15f, 1), "Shoulder aim (%.2f, %.2f, %.2f)%s",
                           double(p.shoulderAim.x), double(p.shoulderAim.y),
                           double(p.shoulderAim.z), p.shoulderTurned ? "" : ", not turned");
        ImGui::TextColored(ImVec4(0.3f, 0.85f, 1.0f, 1), "Elbow aim (%.2f, %.2f, %.2f)",
                           double(p.elbowAim.x), double(p.elbowAim.y), double(p.elbowAim.z));
    }
}

} // namespace

// Gives -1 for an empty trace, so callers must check before indexing. A pick beyond the end falls
// back to the last pass: a pick of 12 left from a longer solve shows pass 5 when the trace now
// ends there.
int shownPass(const SolverViewSettings& view, const SolveDriver& solves) {
    const SolverTrace& t = solves.trace(view.arm);
    if (t.passes.empty()) {
        return -1;
    }
    const int last = int(t.passes.size()) - 1;
    return view.picked < 0 || view.picked > last ? last : view.picked;
}

// Selects pass k for the view and has the driver pose the arm there, which also stops that arm's
// running solve. A k outside the trace changes nothing and returns false.
bool pickPass(SolverViewSettings& view, SolveDriver& solves, int k) {
    const SolverTrace& t = solves.trace(view.arm);
    if (k < 0 || k >= int(t.passes.size())) {
        return false;
    }
    view.picked = k;
    return solves.showTracePass(t.arm, k);
}

std::vector<float> plotValues(const SolverTrace& trace) {
    std::vector<float> values;
    for (double e : passErrors(trace)) {
        // The floor of 1e-6 cm keeps an error of zero from becoming minus infinity, which would
        // ruin the plot's scale; it is plotted at -6 instead.
        values.push_back(float(std::log10(std::max(e, 1e-6))));
    }
    return values;
}

namespace {

// An out-of-date trace stays readable here, with a warning and a dimmed curve. passSection asks
// for the shown pass again after the plot, so a pass clicked there appears in the slider in the
// same frame.
void traceSection(SolverViewSettings& settings, SolveDriver& solves, const SolverTrace& t) {
    const bool history = !solves.traceCurrent(settings.arm);
    if (history) {
        ImGui::PushStyleColor(ImGuiCol_Text, kOutOfDateColour);
        ImGui::TextWrapped("History: the arm's joints, target or hand changed since this solve, "
                           "and the view no longer draws it. Solve or Step to trace again.");
        ImGui::PopStyleColor();
    }
    errorPlot(settings, solves, t, history);
    passSection(settings, solves, t);
}

} // namespace

// Searches the log backwards for this arm's last report and last stop line, and returns the one
// that stands later. The result is empty when the log has neither.
std::string latestReport(const std::string& log, int arm) {
    const std::string head = "Arm " + std::to_string(arm) + ":";
    const std::size_t report = log.rfind(head + "\nCCD Algorithm - ");
    const std::size_t stopped = log.rfind(head + " solve stopped after ");
    if (report == std::string::npos && stopped == std::string::npos) {
        return "";
    }
    if (report == std::string::npos || (stopped != std::string::npos && stopped > report)) {
        // The stop line is returned with its arm prefix, whereas a report is returned without its
        // heading line. If no newline follows, the length is huge and substr cuts it at the end of
        // the log.
        return log.substr(stopped, log.find('\n', stopped) - stopped);
    }
    // The report's lines: up to the hand's Z axis and the styluses' lines after it, or the
    // refusal's two.
    const std::size_t from = report + head.size() + 1;
    const bool refused = log.compare(from, 27, "CCD Algorithm - Not solved:") == 0;
    std::size_t at = from;
    int lines = 0;
    bool axes = false;
    // Goes line by line until the first line after the Z axis that doesn't begin with "Phantom",
    // or until a refusal's second line. A report with no Z axis line runs to the end of the log.
    while (at < log.size()) {
        const std::size_t end = std::min(log.find('\n', at), log.size());
        const bool phantom = log.compare(at, 7, "Phantom") == 0;
        if (axes && !phantom) {
            break;
        }
        axes = axes || log.compare(at, 19, "              : Z=(") == 0;
        // When the last line has no newline, this steps one past the end of the log; the min after
        // the loop brings it back before substr uses it.
        at = end + 1;
        if (++lines == 2 && refused) {
            break;
        }
    }
    const std::size_t last = std::min(at, log.size());
    return log.substr(from, last > from && log[last - 1] == '\n' ? last - 1 - from : last - from);
}

// The buttons act before the status and trace are read, so a click shows in the same frame.
// Changing arm, Solve and Step all drop the picked pass, so the view follows the newest one.
void drawSolverTab(SolverViewSettings& settings, SolveDriver& solves, const std::string& log) {
    ImGui::TextUnformatted("Arm watched:");
    for (int arm = 1; arm <= 2; ++arm) {
        ImGui::SameLine();
        char label[16];
        std::snprintf(label, sizeof label, "Arm %d##watch", arm);
        if (ImGui::RadioButton(label, settings.arm == arm)) {
            settings.arm = arm;
            settings.picked = -1;
        }
    }
    if (ImGui::Button("Solve##watch")) {
        settings.picked = -1;
        solves.startSolve(settings.arm);
    }
    ImGui::SameLine();
    if (ImGui::Button("Step: one pass")) {
        settings.picked = -1;
        solves.stepOnce(settings.arm);
    }
    ImGui::SameLine();
    // The disabled scope is opened whether or not a solve runs, with the condition as its
    // argument, so that it always pairs with EndDisabled.
    ImGui::BeginDisabled(!solves.solveRunning(settings.arm));
    if (ImGui::Button("Stop##watch")) {
        solves.stopSolve(settings.arm);
    }
    ImGui::EndDisabled();
    const std::string status = solves.statusText(settings.arm);
    if (status.empty()) {
        ImGui::TextUnformatted("not solved yet: Solve or Step");
    } else {
        ImGui::PushStyleColor(ImGuiCol_Text, statusColour(solves, settings.arm));
        ImGui::TextWrapped("%s", status.c_str());
        ImGui::PopStyleColor();
    }

    ImGui::Checkbox("Ghosts of the last", &settings.showGhosts);
    ImGui::SameLine();
    ImGui::SetNextItemWidth(uiPixels(90));
    // AlwaysClamp holds typed numbers to 1 to 50 as well, which keeps the divisor ghosts + 1 in
    // drawSolverScene positive.
    ImGui::SliderInt("passes##ghosts", &settings.ghosts, 1, 50, "%d", ImGuiSliderFlags_AlwaysClamp);
    ImGui::Checkbox("Wrist-centre path", &settings.showPath);
    ImGui::SameLine();
    ImGui::Checkbox("Aims of the pass shown", &settings.showAims);

    const SolverTrace& t = solves.trace(settings.arm);
    if (!t.passes.empty()) {
        traceSection(settings, solves, t);
    }
    // Last, so that nothing above moves as it grows.
    const std::string report = latestReport(log, settings.arm);
    if (!report.empty()) {
        // Opens the node only the first time; after that the user's own folding is kept.
        ImGui::SetNextItemOpen(true, ImGuiCond_Once);
        if (ImGui::TreeNode("Latest report")) {
            ImGui::TextWrapped("%s", report.c_str());
            ImGui::TreePop();
        }
    }
}

void drawSolverScene(const SolverViewSettings& settings, const SolveDriver& solves) {
    const SolverTrace& t = solves.trace(settings.arm);
    const SceneState& scene = solves.scene();
    // traceCurrent is false for an arm without a trace, so past this point shown is a valid index
    // into the passes.
    if (t.arm != settings.arm || !solves.traceCurrent(settings.arm)) {
        return; // history: what the arm stands at now is not this solve's
    }
    const int shown = shownPass(settings, solves);
    // Saves each state changed below, including the depth mask and blend function, so that
    // glPopAttrib hands the scene's drawing back its own settings.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_DEPTH_BUFFER_BIT |
                 GL_COLOR_BUFFER_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The translucent lines leave the depth buffer alone, so they can't hide what is drawn after
    // them.
    glDepthMask(GL_FALSE);
    glPushMatrix();
    // Trace points are relative to the arm's base, so arm 2's drawing is shifted to where that
    // base stands in the scene.
    if (t.arm == 2) {
        const Vec3f& base2 = kArm2Model.base;
        glTranslatef(base2.x, base2.y, base2.z);
    }
    if (settings.showGhosts) {
        glDisable(GL_DEPTH_TEST); // ghosts show through the arm that stands in front of them
        glLineWidth(3);
        glPointSize(7);
        // With shown = 12 and 5 ghosts, passes 7 to 11 are drawn; with shown = 3, the range starts
        // at the start pose instead of going negative.
        const int first = std::max(0, shown - settings.ghosts);
        for (int k = first; k < shown; ++k) {
            // Older ghosts fade: with 4 ghosts the newest has age 1/5 and opacity 0.68, the oldest
            // age 4/5 and opacity 0.32. Dividing by ghosts + 1 keeps age below 1.
            const float age = float(shown - k) / float(settings.ghosts + 1);
            drawSkeleton(t.passes[std::size_t(k)], 1.0f, 0.35f, 0.85f, 0.2f + 0.6f * (1 - age));
        }
        drawSkeleton(t.passes[std::size_t(shown)], 1.0f, 0.35f, 0.85f, 1.0f);
    }
    if (settings.showPath) {
        glLineWidth(2);
        glPointSize(4);
        glColor4f(1.0f, 0.9f, 0.2f, 0.9f);
        glBegin(GL_LINE_STRIP);
        // The path runs from the start pose to the pass shown, not to the end of the trace, so
        // picking an earlier pass shortens it.
        for (int k = 0; k <= shown; ++k) {
            vertex(t.passes[std::size_t(k)].wrist);
        }
        glEnd();
        glBegin(GL_POINTS);
        for (int k = 0; k <= shown; ++k) {
            vertex(t.passes[std::size_t(k)].wrist);
        }
        glEnd();
    }
    // The start pose is left out because traceBegin zeroes its aims.
    if (settings.showAims && shown > 0) {
        const TracePass& p = t.passes[std::size_t(shown)];
        glLineWidth(3);
        glDisable(GL_DEPTH_TEST); // the aims show through the arm
        glBegin(GL_LINES);
        glColor4f(1.0f, 0.6f, 0.15f, 1);
        vertex(p.shoulder);
        vertex(addScaled(p.shoulder, p.shoulderAim, scene.linkLengths[1]));
        glColor4f(0.3f, 0.85f, 1.0f, 1);
        // The line starts at elbowFrom, the stepper's own origin for this aim, and not at the
        // elbow stored with the pass.
        vertex(p.elbowFrom);
        vertex(addScaled(p.elbowFrom, p.elbowAim, scene.linkLengths[2]));
        glEnd();
    }
    glPopMatrix();
    glPopAttrib();
}

} // namespace tolvane::studio
