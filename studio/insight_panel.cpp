// SPDX-License-Identifier: Apache-2.0
// The insight panel, its tabs and the pictures of the view.
#include "studio/insight_panel.hpp"

#include <GL/gl.h>
#include <imgui.h>
#include <stb_image_write.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "app/scene_state.hpp"
#include "haptics/stylus_sim/stylus_session.hpp"
#include "studio/reach_view.hpp"
#include "studio/solver_view.hpp"
#include "studio/stylus_panel.hpp"
#include "studio/timeline_panel.hpp"

namespace tolvane::studio {

namespace {

// Draws the tabbed panel, runs the tabs' work between frames and writes pictures of the view. A
// picture is made in two steps: requestViewPicture only raises a flag, and savePicturesOfFrame,
// called after drawing and before the swap, reads the pixels and writes the PNG. The same call
// also writes the frames of a picture sequence while a replay plays. The reach and solver tabs
// have a counterpart in drawInsightScene, and slices are solved in insightBetweenFrames rather
// than while drawing.
bool requested = false;

// True for whatever stat finds at the path, a directory included, so a name taken by something
// other than a picture is passed over too.
bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool writeView(const std::string& path, const int viewport[4]) {
    const std::vector<unsigned char> rgb = readViewPixels(viewport);
    // The last argument is the distance between rows in bytes; it matches the unpadded rows that
    // readViewPixels returns. stb returns 0 on failure.
    return stbi_write_png(path.c_str(), viewport[2], viewport[3], 3, rgb.data(), viewport[2] * 3) !=
           0;
}

} // namespace

// Several requests before the next save still give one picture, since they set the same flag.
void requestViewPicture() {
    requested = true;
}

bool viewPictureRequested() {
    return requested;
}

std::vector<unsigned char> readViewPixels(const int viewport[4]) {
    const int w = viewport[2], h = viewport[3];
    std::vector<unsigned char> upside(std::size_t(w) * std::size_t(h) * 3);
    std::vector<unsigned char> rgb(upside.size());
    // GL pads each row to a multiple of 4 bytes by default. A view 401 pixels wide has rows of
    // 1203 bytes, which would be spaced 1204 apart and run past the end of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(viewport[0], viewport[1], w, h, GL_RGB, GL_UNSIGNED_BYTE, upside.data());
    const std::size_t row = std::size_t(w) * 3;
    for (int y = 0; y < h; ++y) {
        // GL delivers the bottom row first and a PNG starts at the top, so the rows are swapped:
        // with h = 4, row 0 of the result is GL's row 3.
        std::memcpy(&rgb[std::size_t(y) * row], &upside[std::size_t(h - 1 - y) * row], row);
    }
    return rgb;
}

std::string nextViewPictureName() {
    // The lowest free number wins, so a gap is filled: with 001 and 003 present the result is 002.
    // The width of 3 is a minimum, and 1000 is written with four digits.
    for (int n = 1; n < 1000000; ++n) {
        char name[64];
        std::snprintf(name, sizeof name, "tolvane-view-%03d.png", n);
        if (!exists(name)) {
            return name;
        }
    }
    return "tolvane-view-1000000.png";
}

void savePicturesOfFrame(const int viewport[4], bool takeNow) {
    // With takeNow false the request stays pending for a later frame.
    if (requested && takeNow) {
        // Cleared before writing, so a picture that cannot be written is reported once and not
        // tried again on each frame.
        requested = false;
        const std::string name = nextViewPictureName();
        if (writeView(name, viewport)) {
            std::printf("View saved to %s (%d x %d pixels)\n", name.c_str(), viewport[2],
                        viewport[3]);
        } else {
            std::printf("View not saved: %s cannot be written\n", name.c_str());
        }
    }
    const auto replay = shownReplay();
    // The sequence ignores takeNow: each frame drawn while the replay plays is saved. A failed
    // write ends the recording, which stops the same message from repeating.
    if (sequenceRecording() && replay != nullptr && replay->playing()) {
        const std::string name = nextSequenceFile();
        if (writeView(name, viewport)) {
            sequenceFileSaved();
        } else {
            std::printf("Sequence stopped: %s cannot be written\n", name.c_str());
            setSequenceRecording(false);
        }
    }
}

// --- the panel ---

namespace {

// Milliseconds of slice cells solved between two frames: a margin under the 8 ms a frame may
// give them, since a chunk of cells can take longer than the one before it.
constexpr double kReachMillisecondsPerFrame = 7.0;

} // namespace

void drawInsightPanel(float left, float width, float height) {
    ImGui::SetNextWindowPos(ImVec2(left, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBackground;
    if (ImGui::Begin("Solver, reach, styluses and replays", nullptr, flags)) {
        if (ImGui::Button("Save view as PNG (F12)")) {
            requestViewPicture();
        }
        ImGui::SameLine();
        ImGui::TextDisabled("next: %s", nextViewPictureName().c_str());
        // EndTabBar and EndTabItem belong inside their ifs, unlike End below. A tab's draw
        // function runs only while that tab is selected.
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
    // The heat map is drawn first and writes no depth, so it cannot hide what the solver view
    // draws after it.
    drawReachScene();
    drawSolverScene();
}

bool insightBetweenFrames() {
    announceRecordingStart();
    // Kept in a variable so that the slice advances on each call; placed after the || below, it
    // would be skipped whenever a stylus keeps the frames coming.
    const bool cellsLeft = computeReachBetweenFrames(kReachMillisecondsPerFrame);
    // An attached stylus may move at any time; a detached one holds still.
    const bool styluses =
        !devsim::stylusStatus(1).source.empty() || !devsim::stylusStatus(2).source.empty();
    return cellsLeft || (scene.hapticsActive > 0 && styluses);
}

} // namespace tolvane::studio
