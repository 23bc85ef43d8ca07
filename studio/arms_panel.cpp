// SPDX-License-Identifier: Apache-2.0
// The arms panel's sections.
#include "studio/arms_panel.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdio>

#include "app/arm_solves.hpp"
#include "app/scene_state.hpp"
#include "kinematics/ccd_solver.hpp"
#include "kinematics/forward_kinematics.hpp"
#include "studio/pose_file.hpp"
#include "studio/studio_state.hpp"
#include "studio/ui_pixels.hpp"

namespace tolvane::studio {

namespace {

// Indexed by joint number, the same index drawArmSection uses for JointAngles, so the order here
// must match the order of the stored angles; kJointRoles runs parallel to it.
constexpr const char* kJointNames[7] = {"S1", "S2", "S3", "E1", "E2", "W1", "W2"};
constexpr const char* kJointRoles[7] = {"shoulder twist", "shoulder bend",   "upper arm twist",
                                        "elbow bend",     "lower arm twist", "wrist bend",
                                        "hand roll"};

// One joint of arm 1 or 2: name, slider (Ctrl: finer), exact number field. `fine`: the slider
// dragged at the fine rate, if any; `edit`: the number being typed into a field.
void jointRow(FineDrag& fine, TypedEdit& edit, int arm, int joint, float& value) {
    // Each row uses the same "##slider" and "##value" labels; the joint number here, on top of the
    // arm number drawArmSection pushes, keeps their ImGui ids apart.
    ImGui::PushID(joint);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(kJointNames[joint]);
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", kJointRoles[joint]);
    }
    ImGui::SameLine(uiPixels(34));
    const float fieldWidth = uiPixels(72);
    // What is left of the row after the number field and an 8 unit gap. The fine drag also takes
    // this as the track's length, so it must stay the width the slider is really given.
    const float sliderWidth = ImGui::GetContentRegionAvail().x - fieldWidth - uiPixels(8);
    ImGui::SetNextItemWidth(sliderWidth);
    // The slider and the field show the same angle: one jogged or loaded beyond the range as
    // the same angle within it.
    const float angle = withinHalfTurn(value);
    float shown = angle;
    const float before = shown;
    // Taken before the slider is drawn, so the text below can be chosen for it; it must be
    // computed under the same id stack and label as the SliderFloat call to match its active id.
    const ImGuiID sliderId = ImGui::GetID("##slider");
    const ImGuiIO& io = ImGui::GetIO();
    // While a fine drag goes on, the slider's text is the fine value (ImGui's own would be the
    // pointer's place on the track): the same number the field shows.
    char format[32] = "%.1f deg";
    if (fine.id == sliderId && io.KeyCtrl && ImGui::GetActiveID() == sliderId) {
        std::snprintf(
            format, sizeof format, "%.1f deg",
            double(fineSliderValue(fine.startValue, fine.startX, io.MousePos.x, sliderWidth)));
    }
    // NoInput keeps Ctrl+click from turning the slider into a text box, which would take the Ctrl
    // drag away from the fine rate.
    ImGui::SliderFloat("##slider", &shown, kJointLowest, kJointHighest, format,
                       ImGuiSliderFlags_NoInput);
    if (ImGui::IsItemActive()) {
        if (io.KeyCtrl) {
            if (fine.id != sliderId) {
                // Anchored at `before`, because SliderFloat has already moved `shown` to the
                // pointer's place on the track. Pressing Ctrl in the middle of a drag therefore
                // goes on from the current angle without a jump.
                fine = FineDrag{sliderId, before, io.MousePos.x};
            }
            shown = fineSliderValue(fine.startValue, fine.startX, io.MousePos.x, sliderWidth);
        } else {
            // Letting go of Ctrl drops the anchor, so pressing it again in the same drag starts
            // from the angle and pointer of that moment.
            fine = FineDrag{};
        }
    } else if (fine.id == sliderId) {
        fine = FineDrag{};
    }
    // Written only on a real change: a stored angle beyond the range, say 190 shown as -170, stays
    // 190 until the slider is moved.
    if (shown != before) {
        value = shown;
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s: drag, or click on the track to put the joint there (Ctrl+Z takes "
                          "it back); hold Ctrl for fine steps",
                          kJointRoles[joint]);
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(fieldWidth);
    // The number typed is taken once the edit ends (Enter, or a click elsewhere; Escape cancels
    // it): the digits on the way to it never move the joint.
    float typed = angle;
    const bool keyed = ImGui::InputFloat("##value", &typed, 0, 0, "%.3f");
    const ImGuiID field = ImGui::GetItemID();
    // `typed` starts again from the joint's angle each frame, so the latest number entered is kept
    // in `edit` until the field is left.
    if (keyed) {
        edit = TypedEdit{field, typed};
    }
    // A field that was entered and left without typing has no record under its id, so nothing is
    // taken from it.
    if (ImGui::IsItemDeactivated() && edit.item == field) {
        const float last = edit.typed;
        // Cleared before the Escape test, so a cancelled number is forgotten as well and cannot be
        // taken later.
        edit = TypedEdit{};
        if (!ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
            const char* what = arm == 2 ? "Arm 2" : "Arm 1";
            takeTyped(what, kJointNames[joint], TypedField::jointAngle, last, value);
        }
    }
    ImGui::PopID();
}

void readout(const char* label, const Vec3f& p) {
    ImGui::TextUnformatted(label);
    ImGui::SameLine(uiPixels(110));
    ImGui::Text("x %7.2f  y %7.2f  z %7.2f cm", double(p.x), double(p.y), double(p.z));
}

void solveButtons(Studio& studio, int arm) {
    SceneState& scene = studio.scene;
    SolveDriver& solves = studio.solves;
    // Tracking counts only while a haptic device is active; with the option on but no device, the
    // solve buttons stay usable.
    const bool tracking = scene.continuousTracking && scene.hapticsActive > 0;
    // Read before the buttons run, so a solve started by a click in this frame enables Stop from
    // the next one.
    const bool running = solves.solveRunning(arm);
    ImGui::BeginDisabled(tracking);
    if (ImGui::Button("Solve")) {
        solves.startSolve(arm);
    }
    // A disabled item does not normally count as hovered; the flag lets the tooltip explain why
    // Solve is greyed out.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ImGui::SetTooltip(tracking ? "continuous tracking solves every frame"
                                   : "solve pass by pass at the pace set below");
    }
    ImGui::SameLine();
    if (ImGui::Button("Solve instantly")) {
        solves.solveInstantly(arm);
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    ImGui::BeginDisabled(!running);
    if (ImGui::Button("Stop")) {
        solves.stopSolve(arm);
    }
    ImGui::EndDisabled();
    if (ImGui::Button("Target here")) {
        if (arm == 1) {
            // Only a request is left here for arm 1; the target does not change in this function,
            // unlike arm 2's below.
            scene.printTransformsRequest = 1; // the viewer's "."
        } else {
            // Three links end at the wrist centre, in arm 2's own base frame, which is the frame
            // its target is kept in.
            const Vec3f w = chainPoint(2, scene.arm2Angles, 3);
            scene.arm2Target = w;
            std::printf("Arm 2 target set to its wrist centre (%6.2f  %6.2f %6.2f)\n", double(w.x),
                        double(w.y), double(w.z));
        }
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip(arm == 1 ? "the target to the wrist centre, with the transform "
                                     "printout (the \".\" key)"
                                   : "the target to the wrist centre");
    }
    ImGui::SameLine();
    if (ImGui::Button("Reset")) {
        // Stopped before the angles are replaced, so that a paced solve does not carry on over the
        // new pose; loading a file below keeps the same order.
        solves.stopSolve(arm);
        (arm == 2 ? scene.arm2Angles : scene.arm1Angles) = JointAngles{};
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("the upright pose: every joint at 0");
    }
    ImGui::SameLine();
    if (ImGui::Button("Load ri10vod.txt")) {
        solves.stopSolve(arm);
        loadAngleFileInto(scene, arm);
    }
}

} // namespace

// Moves from the anchor by the pointer's travel, at a tenth of the plain rate. On a 360 pixel
// track a pixel is worth 360 / 360 * 0.1 = 0.1 degrees, so a drag begun at 10 and moved 50 pixels
// right gives 15. A width of zero or less, as in a very narrow panel, returns the start value
// instead of dividing by it.
float fineSliderValue(float startValue, float startX, float x, float width) {
    if (width <= 0) {
        return startValue;
    }
    const float perPixel = (kJointHighest - kJointLowest) / width * kFineShare;
    return std::clamp(startValue + (x - startX) * perPixel, kJointLowest, kJointHighest);
}

// The whole chain is computed either way and `links` only picks the result: 4 or more gives the
// hand's end point, anything less the wrist centre.
Vec3f chainPoint(int arm, const JointAngles& angles, int links) {
    const ChainFrames chain = forwardKinematics(sceneArmModel(arm), angles);
    return xyzOf(links >= 4 ? chain.endPoint : chain.wristCentre);
}

unsigned int statusColour(const SolveDriver& solves, int arm) {
    // Asked first, so green wins; only a solve that is not reached now is split into current
    // (amber) and out of date (violet).
    if (solves.reachedNow(arm)) {
        return IM_COL32(110, 230, 120, 255);
    }
    return solves.statusCurrent(arm) ? IM_COL32(255, 180, 70, 255) : kOutOfDateColour;
}

void drawArmSection(Studio& studio, int arm) {
    SceneState& scene = studio.scene;
    SolveDriver& solves = studio.solves;
    ImGui::PushID(arm);
    const char* title = arm == 1 ? "Arm 1 (base at the origin)" : "Arm 2 (base at y = 100 cm)";
    if (!ImGui::CollapsingHeader(title, ImGuiTreeNodeFlags_DefaultOpen)) {
        // The early return needs its own PopID, or the id stack would stay one level deep for
        // whatever is drawn next.
        ImGui::PopID();
        return;
    }
    const std::string status = solves.statusText(arm);
    if (!status.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, statusColour(solves, arm));
        ImGui::TextUnformatted(status.c_str());
        ImGui::PopStyleColor();
    } else {
        ImGui::TextDisabled("not solved yet");
    }
    // A reference into the scene: the rows change the pose directly, and the readouts below
    // already show this frame's edits.
    JointAngles& angles = arm == 2 ? scene.arm2Angles : scene.arm1Angles;
    for (int j = 0; j < 7; ++j) {
        jointRow(studio.fineDrag, studio.typedEdit, arm, j, angles[j]);
    }
    readout("Wrist centre", chainPoint(arm, angles, 3));
    readout("Hand", chainPoint(arm, angles, 4));

    Vec3f& target = arm == 2 ? scene.arm2Target : scene.arm1Target;
    // The widget edits a copy; the scene's target is replaced, and the solves told to follow, only
    // when it reports an accepted change.
    float t[3] = {target.x, target.y, target.z};
    ImGui::SetNextItemWidth(-uiPixels(90));
    static constexpr const char* kAxes[3] = {"x", "y", "z"};
    if (checkedDrag3(studio.typedEdit, "Target cm", arm == 2 ? "Target 2" : "Target 1", kAxes,
                     TypedField::targetCoordinate, t, 0.1f, "%.2f")) {
        target = Vec3f{t[0], t[1], t[2]};
        solves.followTargets();
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("x, y, z of the wrist centre's goal, this arm's base frame: drag or "
                          "click to type");
    }
    solveButtons(studio, arm);
    ImGui::PopID();
}

void drawHandSection(Studio& studio) {
    if (!ImGui::CollapsingHeader("Hand orientation (both arms)", ImGuiTreeNodeFlags_DefaultOpen)) {
        return;
    }
    ImGui::SetNextItemWidth(-90);
    static constexpr const char* kHandParts[3] = {"azimuth", "elevation", "roll"};
    // The orientation array is handed over itself, so no copying back is needed as for the
    // targets; followTargets is still called on a change because both arms aim by it.
    if (checkedDrag3(studio.typedEdit, "Hand deg", "Hand orientation", kHandParts,
                     TypedField::handAngle, studio.scene.handOrientation, 0.5f, "%.1f")) {
        studio.solves.followTargets();
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("hand azimuth, elevation and roll: the one setting both arms' solves "
                          "aim the hand by; drag or click to type");
    }
}

void drawUndoButtons(Studio& studio) {
    ImGui::BeginDisabled(!canUndo(studio));
    if (ImGui::Button("Undo")) {
        undoEdit(studio);
    }
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ImGui::SetTooltip("the last change of a pose, a target or the hand orientation (Ctrl+Z)");
    }
    ImGui::SameLine();
    // Asked after the Undo button has acted, so Redo is judged by the history as Undo left it.
    ImGui::BeginDisabled(!canRedo(studio));
    if (ImGui::Button("Redo")) {
        redoEdit(studio);
    }
    ImGui::EndDisabled();
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
        ImGui::SetTooltip("the change last undone (Ctrl+Shift+Z or Ctrl+Y)");
    }
}

} // namespace tolvane::studio
