// SPDX-License-Identifier: Apache-2.0
// Standard output through a stream of our own (glibc's fopencookie), and the log panel.
#include "studio/console_log.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <string>

namespace tolvane::studio {

namespace {

std::string kept;
unsigned long version = 0;

// The stream standard output was before the tee: the process's console stream, which waits for
// a stalled reader as the viewer's console does (app/console.hpp).
std::FILE* console = nullptr;

// The stream's write: into the kept copy, then all of it to the console stream, flushed, so each
// line reaches standard output as it is printed. A console that has gone away makes the write
// fail as it would have without the copy.
ssize_t writeBoth(void*, const char* buffer, size_t size) {
    keepInLog(buffer, size);
    const size_t written = std::fwrite(buffer, 1, size, console);
    if (std::fflush(console) != 0 || written < size) {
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
    console = stdout;
    stdout = stream; // glibc's stdout is a variable: printf writes through it from now on
    return true;
}

unsigned long logVersion() {
    return version;
}

void keepInLog(const char* text, std::size_t length) {
    kept.append(text, length);
    if (kept.size() > kLogCapacity) {
        // Let the oldest lines go, whole, down to three quarters of the room.
        std::size_t cut = kept.size() - kLogCapacity * 3 / 4;
        const std::size_t lineEnd = kept.find('\n', cut);
        cut = lineEnd == std::string::npos ? kept.size() : lineEnd + 1;
        kept.erase(0, cut);
    }
    ++version;
}

void clearLog() {
    kept.clear();
    ++version;
}

void drawLogPanel(float x, float y, float width, float height) {
    static unsigned long shown = 0;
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
        ImGui::SetClipboardText(kept.c_str());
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
    ImGui::InputTextMultiline("##log", const_cast<char*>(kept.c_str()), kept.size() + 1,
                              ImVec2(-1, -1), ImGuiInputTextFlags_ReadOnly);
    ImGui::PopStyleColor();
    // New text: keep the end in sight, as a console would, for two frames (the text's height
    // is known one frame late). The text box is a child window named after its parent and id.
    static int follow = 0;
    if (shown != version) {
        shown = version;
        follow = 2;
    }
    if (follow > 0) {
        --follow;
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
