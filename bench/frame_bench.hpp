// SPDX-License-Identifier: Apache-2.0
// Frame-budget measurements on a real 800 x 600 GL window (virtual display in headless runs).
#pragma once

namespace tolvane::bench {

// Opens the benchmark window once and sets the viewer's projection for it.
void openBenchWindow();
// Draws `frames` full frames of the current scene with display().
void drawFrames(long frames);
// Draws `frames` full frames like drawFrames; used before measuring, so that the renderer's
// one-time work (shader compilation in Mesa) is not counted as part of a frame.
void warmUpFrames(long frames);
// Draws `frames` empty frames: clear and swap only.
void drawEmptyFrames(long frames);
// Turns every setting on: model, axes, chain frames, two simulated styluses with haptics started,
// continuous tracking (both arms solved every frame) and button 1 of stylus 1 held.
void enableEverySetting();
// Resident and peak resident memory of this process, KiB.
struct Memory {
    long residentKiB = 0;
    long peakKiB = 0;
};
Memory currentMemory();

} // namespace tolvane::bench
