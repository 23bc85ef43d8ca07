// SPDX-License-Identifier: Apache-2.0
// Standard output through a stream of our own (glibc's fopencookie), and the log panel.
#include "studio/console_log.hpp"

#include <imgui.h>
#include <imgui_internal.h>

namespace tolvane::studio {

ConsoleLog::~ConsoleLog() {
    restoreStandardOutput();
}

// A console that has gone away makes the write fail as it would have without the copy.
ssize_t ConsoleLog::writeBoth(void* cookie, const char* buffer, size_t size) {
    ConsoleLog& log = *static_cast<ConsoleLog*>(cookie);
    log.keep(buffer, size);
    const size_t written = std::fwrite(buffer, 1, size, log.console_);
    if (std::fflush(log.console_) != 0 || written < size) {
        return written > 0 ? ssize_t(written) : -1;
    }
    return ssize_t(size);
}

bool ConsoleLog::teeStandardOutput() {
    cookie_io_functions_t functions{};
    functions.write = writeBoth;
    std::FILE* stream = fopencookie(this, "w", functions);
    if (stream == nullptr) {
        return false;
    }
    std::fflush(stdout);
    std::setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
    console_ = stdout;
    tee_ = stream;
    stdout = stream; // glibc's stdout is a variable: printf writes through it from now on
    return true;
}

void ConsoleLog::restoreStandardOutput() {
    if (tee_ == nullptr) {
        return;
    }
    if (stdout == tee_) {
        std::fflush(tee_);
        stdout = console_;
        std::fclose(tee_);
    }
    tee_ = nullptr;
}

void ConsoleLog::keep(const char* text, std::size_t length) {
    kept_.append(text, length);
    if (kept_.size() > kLogCapacity) {
        // Let the oldest lines go, whole, down to three quarters of the room.
        std::size_t cut = kept_.size() - kLogCapacity * 3 / 4;
        const std::size_t lineEnd = kept_.find('\n', cut);
        cut = lineEnd == std::string::npos ? kept_.size() : lineEnd + 1;
        kept_.erase(0, cut);
    }
    ++version_;
}

void ConsoleLog::clear() {
    kept_.clear();
    ++version_;
}

bool ConsoleLog::followEnd() {
    if (shown_ != version_) {
        shown_ = version_;
        follow_ = 2;
    }
    if (follow_ == 0) {
        return false;
    }
    --follow_;
    return true;
}

void drawLogPanel(ConsoleLog& log, float x, float y, float width, float height, bool& open) {
    // Folded, its title bar alone lies along the bottom of the window.
    const float folded = ImGui::GetFrameHeight();
    ImGui::SetNextWindowPos(ImVec2(x, open ? y : y + height - folded), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(width, height), ImGuiCond_Always);
    ImGui::SetNextWindowCollapsed(!open, ImGuiCond_Always);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBackground; // painted by the frame
    const bool shown =
        ImGui::Begin("Log (solver reports and printouts, also on standard output)", nullptr, flags);
    open = !ImGui::IsWindowCollapsed(); // its title bar's arrow folds and unfolds it
    if (!shown) {
        ImGui::End();
        return;
    }
    if (ImGui::Button("Copy all")) {
        ImGui::SetClipboardText(log.text().c_str());
    }
    ImGui::SameLine();
    if (ImGui::Button("Clear")) {
        log.clear();
    }
    ImGui::SameLine();
    ImGui::TextDisabled("select with the mouse, Ctrl+C copies");
    // Read-only text: selectable and copyable, never edited, so the buffer is not written.
    const ImGuiID id = ImGui::GetID("##log");
    ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0)); // on the painted background
    ImGui::InputTextMultiline("##log", const_cast<char*>(log.text().c_str()), log.text().size() + 1,
                              ImVec2(-1, -1), ImGuiInputTextFlags_ReadOnly);
    ImGui::PopStyleColor();
    // New text: keep the end in sight, as a console would, for two frames (the text's height
    // is known one frame late). The text box is a child window named after its parent and id.
    if (log.followEnd()) {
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
