// Frame-budget measurements on a real 800 x 600 GL window (virtual display in headless runs).
#pragma once

namespace tolvane::bench {

// Opens the benchmark window once and sets the viewer's projection for it.
void openBenchWindow();
// Draws `frames` full frames of the current scene with display().
void drawFrames(long frames);
// Draws `frames` empty frames: clear and swap only.
void drawEmptyFrames(long frames);
// Turns every display setting on (model, axes, chain frames after a solve of both arms).
void enableEverySetting();
// Resident and peak resident memory of this process, KiB.
struct Memory {
    long residentKiB = 0;
    long peakKiB = 0;
};
Memory currentMemory();

} // namespace tolvane::bench
