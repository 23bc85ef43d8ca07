// SPDX-License-Identifier: Apache-2.0
// The replay tab: the timeline's controls and the picture sequence.
#include "studio/timeline_panel.hpp"
#include "studio/ui_pixels.hpp"

#include <dirent.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "haptics/stylus_sim/stylus_session.hpp"

namespace tolvane::studio {

namespace {

// The highest number NNN of a file "<prefix>-NNN.png" there is (six digits or more), 0 when none.
long highestPictureNumber(const std::string& prefix) {
    const size_t slash = prefix.find_last_of('/');
    // The folder keeps its trailing slash, and a prefix without one is looked for in the current
    // directory: "shots/take" gives "shots/" and a start of "take-".
    const std::string folder = slash == std::string::npos ? "." : prefix.substr(0, slash + 1);
    const std::string start =
        (slash == std::string::npos ? prefix : prefix.substr(slash + 1)) + "-";
    long highest = 0;
    DIR* dir = opendir(folder.c_str());
    // A folder that cannot be opened counts as holding no pictures, so setRecording() starts at 1.
    if (dir == nullptr) {
        return 0;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // The 10 is six digits plus ".png": for "take-" the shortest name accepted has 15
        // characters, such as "take-000123.png". The length is tested first because the later test
        // subtracts 4 from the size, which must not wrap on a short name.
        if (name.size() < start.size() + 10 || name.compare(0, start.size(), start) != 0 ||
            name.compare(name.size() - 4, 4, ".png") != 0) {
            continue;
        }
        const std::string digits = name.substr(start.size(), name.size() - start.size() - 4);
        // Only pure digits reach std::stol, which would throw on a name with none and stop early
        // at a letter. Twelve digits fit a 64-bit long.
        if (digits.size() > 12 || digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        highest = std::max(highest, std::stol(digits));
    }
    closedir(dir);
    return highest;
}

} // namespace

std::string timelineClock(double seconds) {
    // Rounded to whole milliseconds before it is split, so that a carry reaches the seconds and
    // minutes: 59.9996 becomes 60000 ms and reads "1:00.000", never "0:60.000". A negative time
    // reads as zero.
    const long long ms = std::llround(std::max(0.0, seconds) * 1000);
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", ms / 60000, ms / 1000 % 60, ms % 1000);
    return text;
}

void ReplayWatch::beforeUpdate(const PictureSequence& sequence) {
    const devsim::ReplayPace pace =
        sequence.recording() ? devsim::ReplayPace::PerFrame : devsim::ReplayPace::RealTime;
    // Both styluses are set, not just the one the tab shows, and at every frame, so a replay
    // attached or a sequence started since the last frame gets the right pace.
    for (int stylus = 1; stylus <= 2; ++stylus) {
        if (const std::shared_ptr<devsim::ReplayTimeline> t = devsim::stylusReplay(stylus)) {
            t->setPace(pace);
        }
    }
}

void ReplayWatch::afterUpdate() {
    const std::shared_ptr<devsim::ReplayTimeline> t = shownReplay();
    // The count of ends is compared only when the same replay was shown at the last frame: another
    // replay has a count of its own, and a higher one would pass for an end just reached. The weak
    // pointer lets a detached replay go; lock() then gives null, which cannot equal `t` here.
    if (t != nullptr && t == seen_.lock() && t->ends() > ends_) {
        std::printf("Replay ended at reading %ld of %ld (%s)\n", t->reading(), t->readings(),
                    timelineClock(t->secondsAt(t->reading())).c_str());
    }
    seen_ = t;
    ends_ = t != nullptr ? t->ends() : 0;
}

std::shared_ptr<devsim::ReplayTimeline> shownReplay() {
    std::shared_ptr<devsim::ReplayTimeline> t = devsim::stylusReplay(1);
    return t != nullptr ? t : devsim::stylusReplay(2);
}

bool seekReplay(long k) {
    const std::shared_ptr<devsim::ReplayTimeline> t = shownReplay();
    if (t == nullptr) {
        return false;
    }
    std::string error;
    if (!t->seek(k, error)) {
        std::printf("Replay not moved: %s\n", error.c_str());
        return false;
    }
    std::printf("Replay at reading %ld of %ld (%.3f s)\n", k, t->readings(), t->secondsAt(k));
    return true;
}

void PictureSequence::setRecording(bool on) {
    // Only the change from off to on scans the folder and restarts the count, so a repeated call
    // with true leaves a running sequence alone. With 41 as the highest number there, first_
    // becomes 42.
    if (on && !on_) {
        first_ = highestPictureNumber(prefix) + 1;
        saved_ = 0;
    } else if (!on && on_ && saved_ > 0) {
        std::printf("Sequence stopped: %ld pictures, %s-%06ld.png on\n", saved_, prefix, first_);
    }
    on_ = on;
}

std::string PictureSequence::nextFile() const {
    char name[256];
    // The number moves on only through fileSaved(), so until that is called the same name comes
    // back. With first_ at 42 and three pictures saved it ends in "-000045.png". The buffer has
    // room for the longest prefix and the digits of any 64-bit long.
    std::snprintf(name, sizeof name, "%s-%06ld.png", prefix, first_ + saved_);
    return name;
}

void drawReplayTab(PictureSequence& sequence) {
    const std::shared_ptr<devsim::ReplayTimeline> t = shownReplay();
    if (t == nullptr) {
        ImGui::TextWrapped("No replay is attached. On the Styluses tab, pick \"Replay file\", "
                           "name the recording and press Attach.");
        return;
    }
    ImGui::Text("Replaying %s", t->path().c_str());
    if (t->playing()) {
        if (ImGui::Button("Pause")) {
            t->pause();
            std::printf("Replay paused at reading %ld of %ld (%s)\n", t->reading(), t->readings(),
                        timelineClock(t->secondsAt(t->reading())).c_str());
        }
    } else if (ImGui::Button("Play")) {
        t->play();
        std::printf("Replay playing from reading %ld of %ld (%s)\n", t->reading(), t->readings(),
                    timelineClock(t->secondsAt(t->reading())).c_str());
    }
    ImGui::SameLine();
    ImGui::TextUnformatted("Speed:");
    // The labels pair with kReplaySpeeds by index, so the two lists must keep the same order and
    // length.
    const char* labels[] = {"1/4x", "1/2x", "1x", "2x", "4x"};
    for (int i = 0; i < 5; ++i) {
        ImGui::SameLine();
        if (ImGui::RadioButton(labels[i], t->speed() == kReplaySpeeds[i])) {
            t->setSpeed(kReplaySpeeds[i]);
        }
    }
    const long readings = t->readings();
    int k = int(t->reading());
    const float fieldWidth = ImGui::CalcTextSize("00000000000").x;
    // A negative width makes ImGui leave that much free at the right edge: room for the number
    // field, eleven digits wide, and the gap before it.
    ImGui::SetNextItemWidth(-(fieldWidth + ImGui::GetStyle().ItemSpacing.x));
    // The upper end is at least 1, so that an empty recording still gives the slider a valid
    // range. NoInput turns off ImGui's own typing into the slider, since typed numbers go through
    // the field beside it. A slider that stands at the current reading neither pauses nor seeks.
    if (ImGui::SliderInt("##reading", &k, 1, int(std::max(1L, readings)), "reading %d",
                         ImGuiSliderFlags_AlwaysClamp | ImGuiSliderFlags_NoInput) &&
        long(k) != t->reading() && long(k) != t->refusedSeek()) {
        // The slider asks again at every frame while it is held at a reading the replay did not
        // move to: that refusal is printed once.
        t->pause();
        seekReplay(k);
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("drag to move to a reading; type one in the field and press Enter");
    }
    // The field shows the reading until it is edited, and seeks only on Enter: the number
    // typed is taken whole, never a reading for each digit on the way.
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1);
    long long typed = t->reading();
    if (ImGui::InputScalar("##goto", ImGuiDataType_S64, &typed, nullptr, nullptr, "%lld",
                           ImGuiInputTextFlags_EnterReturnsTrue)) {
        // Paused before the move, and nothing here resumes it: the replay stays paused even when
        // the seek is refused.
        t->pause();
        // A number beyond a long is no reading either: the seek says so.
        seekReplay(long(std::clamp<long long>(typed, std::numeric_limits<long>::min(),
                                              std::numeric_limits<long>::max())));
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("type a reading and press Enter to move there");
    }
    // The reading is asked for again instead of using `k` or `typed`, which hold the number
    // requested even if the seek was refused.
    ImGui::TextWrapped("Reading %ld of %ld, at %s of %s", t->reading(), readings,
                       timelineClock(t->secondsAt(t->reading())).c_str(),
                       timelineClock(t->secondsAt(readings)).c_str());
    ImGui::Separator();
    bool on = sequence.recording();
    if (ImGui::Checkbox("Save each frame as a PNG while it plays", &on)) {
        sequence.setRecording(on);
    }
    ImGui::SetNextItemWidth(-uiPixels(120));
    // The prefix must not change during a run: first_ was found for it, and nextFile() builds each
    // name from it. The state is read after the checkbox, so the field locks in the frame that
    // starts the sequence.
    ImGui::BeginDisabled(sequence.recording());
    ImGui::InputText("file prefix", sequence.prefix, sizeof sequence.prefix);
    ImGui::EndDisabled();
    ImGui::TextDisabled("%s-NNNNNN.png, one a drawn frame, after the last there", sequence.prefix);
}

} // namespace tolvane::studio
