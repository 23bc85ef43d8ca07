// SPDX-License-Identifier: Apache-2.0
// Standard output through a stream of our own (glibc's fopencookie), and the log panel.
#include "studio/console_log.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <string>

namespace tolvane::studio {

namespace {

// The log: its text and what the panel showed of it.
struct LogState {
    std::string kept;
    unsigned long version = 0; // counts the changes of `kept`
    // The stream standard output was before the tee: the process's console stream, which waits
    // for a stalled reader as the viewer's console does (app/console.hpp).
    std::FILE* console = nullptr;
    unsigned long shown = 0; // the version the panel last followed to its end
    int follow = 0;          // frames the panel still scrolls to the end
};

LogState logState;

// The stream's write: into the kept copy, then all of it to the console stream, flushed, so each
// line reaches standard output as it is printed. A console that has gone away makes the write
// fail as it would have without the copy.
ssize_t writeBoth(void*, const char* buffer, size_t size) {
    keepInLog(buffer, size);
    const size_t written = std::fwrite(buffer, 1, size, logState.console);
    if (std::fflush(logState.console) != 0 || written < size) {
        return written > 0 ? ssize_t(written) : -1;
    }
    return ssize_t(size);
}

} // namespace

bool teeStandardOutput() {
    cookie_io_functions_t functions{};
    functions.write = writeBoth;
    std::FILE* stream = fopencookie(nullptr, "w", functions);
    if (stream == nullptr) {
        return false;
    }
    std::fflush(stdout);
    std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
    logState.console = stdout;
    stdout = stream; // glibc's stdout is a variable: printf writes through it from now on
    return true;
}

unsigned long logVersion() {
    return logState.version;
}

void keepInLog(const char* text, std::size_t length) {
    logState.kept.append(text, length);
    if (logState.kept.size() > kLogCapacity) {
        // Let the oldest lines go, whole, down to three quarters of the room.
        std::size_t cut = logState.kept.size() - kLogCapacity * 3 / 4;
        const std::size_t lineEnd = logState.kept.find('\n', cut);
        cut = lineEnd == std::string::npos ? logState.kept.size() : lineEnd + 1;
        logState.kept.erase(0, cut);
    }
    ++logState.version;
}

void clearLog() {
    logState.kept.clear();
    ++logState.version;
}

void drawLogPanel(float x, float y, float width, float height) {
    ImGui::SetNextWindowPos(ImVec2(x, y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBackground; // painted by the frame
    if (!ImGui::Begin("Log (solver reports and printouts, also on standard output)", nullptr,
                      flags)) {
        ImGui::End();
        return;
    }
    if (ImGui::Button("Copy all")) {
        ImGui::SetClipboardText(logState.kept.c_str());
    }
    ImGui::SameLine();
    if (ImGui::Button("Clear")) {
        clearLog();
    }
    ImGui::SameLine();
    ImGui::TextDisabled("select with the mouse, Ctrl+C copies");
    // Read-only text: selectable and copyable, never edited, so the buffer is not written.
    const ImGuiID id = ImGui::GetID("##log");
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0)); // on the painted background
    ImGui::InputTextMultiline("##log", const_cast<char*>(logState.kept.c_str()),
                              logState.kept.size() + 1, ImVec2(-1, -1),
                              ImGuiInputTextFlags_ReadOnly);
    ImGui::PopStyleColor();
    // New text: keep the end in sight, as a console would, for two frames (the text's height
    // is known one frame late). The text box is a child window named after its parent and id.
    if (logState.shown != logState.version) {
        logState.shown = logState.version;
        logState.follow = 2;
    }
    if (logState.follow > 0) {
        --logState.follow;
        char name[512];
        ImFormatString(name, sizeof name, "%s/%s_%08X", ImGui::GetCurrentWindow()->Name, "##log",
                       id);
        if (ImGuiWindow* box = ImGui::FindWindowByName(name)) {
            ImGui::SetScrollY(box, box->ScrollMax.y + 1e6f);
        }
    }
    ImGui::End();
}

} // namespace tolvane::studio
