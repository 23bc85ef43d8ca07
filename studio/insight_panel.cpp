// SPDX-License-Identifier: Apache-2.0
// The insight panel, its tabs and the pictures of the view.
#include "studio/insight_panel.hpp"

#include <GL/gl.h>
#include <imgui.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "files/png_file.hpp"
#include "haptics/stylus_sim/stylus_session.hpp"
#include "studio/console_log.hpp"
#include "studio/reach_view.hpp"
#include "studio/studio_state.hpp"

namespace tolvane::studio {

namespace {

// Whether `path` is taken: any file there, a symbolic link too (also one that leads nowhere, so
// that a picture never goes through a link to a file of someone else's).
bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// Saves the pixels of `viewport` as the PNG `path`; false with the reason.
bool writeView(const RunFiles& runFiles, const std::string& path, const int viewport[4],
               std::string& reason) {
    reason = files::pictureSizeError(viewport[2], viewport[3]);
    if (reason.empty()) {
        reason = runFiles.clash(path, FileRole::Picture);
    }
    if (!reason.empty()) {
        return false;
    }
    return files::savePng(path, viewport[2], viewport[3], readViewPixels(viewport), reason);
}

} // namespace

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

void savePicturesOfFrame(Studio& studio, const int viewport[4], bool takeNow) {
    std::string reason;
    if (studio.pictureRequested && takeNow) {
        studio.pictureRequested = false;
        const std::string name = nextViewPictureName();
        if (writeView(studio.files, name, viewport, reason)) {
            std::printf("View saved to %s (%d x %d pixels)\n", name.c_str(), viewport[2],
                        viewport[3]);
        } else {
            std::printf("View not saved: %s cannot be written: %s\n", name.c_str(), reason.c_str());
        }
    }
    const auto replay = shownReplay();
    PictureSequence& sequence = studio.sequence;
    if (sequence.recording() && replay != nullptr && replay->playing()) {
        const std::string name = sequence.nextFile();
        // Even sides, as video encoders want them: an odd last column or bottom row is left out.
        const int even[4] = {viewport[0], viewport[1] + (viewport[3] & 1), viewport[2] & ~1,
                             viewport[3] & ~1};
        if (writeView(studio.files, name, even, reason)) {
            sequence.fileSaved();
        } else {
            std::printf("Sequence stopped: %s cannot be written: %s\n", name.c_str(),
                        reason.c_str());
            sequence.setRecording(false);
        }
    }
}

// --- the panel ---

namespace {

// Milliseconds of slice cells solved between two frames: a margin under the 8 ms a frame may
// give them, since a chunk of cells can take longer than the one before it.
constexpr double kReachMillisecondsPerFrame = 7.0;

// Draws a tab with `draw`, then at its foot what the tab's own work printed last: what `draw`
// printed now, or else the message kept from before.
template <typename Draw> void withMessage(const ConsoleLog& log, std::string& message, Draw draw) {
    const unsigned long version = log.version();
    const std::size_t mark = log.text().size();
    draw();
    std::string printed = printedSince(log, mark, version);
    if (!printed.empty()) {
        message = std::move(printed);
    }
    if (!message.empty()) {
        ImGui::Separator();
        ImGui::TextWrapped("%s", message.c_str());
    }
}

} // namespace

std::string printedSince(const ConsoleLog& log, std::size_t mark, unsigned long version) {
    const std::string& text = log.text();
    if (log.version() == version || text.size() <= mark) {
        return "";
    }
    std::string printed = text.substr(mark);
    while (!printed.empty() && printed.back() == '\n') {
        printed.pop_back();
    }
    return printed;
}

void drawInsightPanel(Studio& studio, float left, float width, float height) {
    ImGui::SetNextWindowPos(ImVec2(left, 0), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_Always);
    ImGui::SetNextWindowCollapsed(false, ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground;
    const bool shown = ImGui::Begin("Solver, reach, styluses and replays", nullptr, flags);
    if (ImGui::IsWindowCollapsed()) {
        studio.layout.settings.rightOpen = false; // its title bar's arrow folds it to a strip
    } else if (shown) {
        if (ImGui::Button("Save view as PNG (F12)")) {
            studio.pictureRequested = true;
        }
        ImGui::SameLine();
        ImGui::TextDisabled("next: %s", nextViewPictureName().c_str());
        if (ImGui::BeginTabBar("insight")) {
            if (ImGui::BeginTabItem("Solver")) {
                drawSolverTab(studio.solverView, studio.solves, studio.log.text());
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Reach")) {
                withMessage(studio.log, studio.tabMessages.reach,
                            [&] { drawReachTab(studio.reach, studio.solves); });
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Styluses")) {
                drawStylusTab(studio);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Replay")) {
                withMessage(studio.log, studio.tabMessages.replay,
                            [&] { drawReplayTab(studio.sequence); });
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
    }
    ImGui::End();
}

void drawInsightScene(Studio& studio) {
    drawReachScene(studio.reach, studio.scene);
    drawSolverScene(studio.solverView, studio.solves);
}

bool insightBetweenFrames(Studio& studio) {
    announceRecordingStart(studio.stylusTab, studio.frames.schedule.drawn);
    return computeReachBetweenFrames(studio.reach, studio.scene, kReachMillisecondsPerFrame);
}

bool stylusesMoving(const SceneState& scene) {
    // An attached stylus may move at any time; a detached one holds still.
    const bool styluses =
        !devsim::stylusStatus(1).source.empty() || !devsim::stylusStatus(2).source.empty();
    return scene.hapticsActive > 0 && styluses;
}

} // namespace tolvane::studio
