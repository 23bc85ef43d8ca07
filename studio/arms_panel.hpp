// SPDX-License-Identifier: Apache-2.0
// The arms panel: one section per arm with a slider and a number field for each joint (degrees),
// the wrist centre and hand read out live (cm, the arm's base frame), the target, the solve
// buttons and the arm's solve status; a section for the hand orientation both arms share; the
// Undo and Redo buttons. Drawn with Dear ImGui inside the
// studio's frame (a GL context is current).
#pragma once

#include "haptics/matrix4d.hpp"
#include "kinematics/matrix4f.hpp"

namespace tolvane::studio {

class SolveDriver;
struct Studio;

// A slider dragged at the fine rate: which one, and where its drag began.
struct FineDrag {
    unsigned int id = 0; // the slider's ImGui id, 0 when none
    float startValue = 0;
    float startX = 0;
};

// Joint angles the sliders and number fields take, degrees.
constexpr float kJointLowest = -180.0f;
constexpr float kJointHighest = 180.0f;
// A slider dragged with Ctrl held moves this share of its usual rate.
constexpr float kFineShare = 0.1f;

// The slider's value for a drag that began at `startValue` with the pointer at `startX` and
// now stands at `x`, on a slider `width` pixels wide, at the fine rate; clamped to the range.
float fineSliderValue(float startValue, float startX, float x, float width);

// Where forward kinematics of arm 1's or 2's model puts the wrist centre (links 0 to 2) or the
// hand's end point (links 0 to 3) for `angles`, cm, the arm's base frame.
Vec3f chainPoint(int arm, const JointAngles& angles, int links);

// The section of arm 1 or 2 (its header, then the controls).
void drawArmSection(Studio& studio, int arm);
// The section of the hand orientation both arms' solves share (its header, then its fields).
void drawHandSection(Studio& studio);
// The Undo and Redo buttons, in a row.
void drawUndoButtons(Studio& studio);

// The colour of a status no longer of the arm's joints, target or hand: pale violet, RGBA packed
// as ImGui's IM_COL32(160, 170, 255, 255).
constexpr unsigned int kOutOfDateColour = 0xFFFFAAA0u;

// The colour of an arm's status text: green while reached, pale violet once out of date, amber
// otherwise (RGBA packed by ImGui's IM_COL32).
unsigned int statusColour(const SolveDriver& solves, int arm);

} // namespace tolvane::studio
