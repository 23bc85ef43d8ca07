// SPDX-License-Identifier: Apache-2.0
// The replay tab: the timeline's controls and the picture sequence.
#include "studio/timeline_panel.hpp"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "haptics/stylus_sim/stylus_session.hpp"

namespace tolvane::studio {

namespace {

bool sequence = false;
long saved = 0; // pictures of the sequence saved so far
char prefix[200] = "tolvane-frame";

} // namespace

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

bool sequenceRecording() {
    return sequence;
}

void setSequenceRecording(bool on) {
    if (on && !sequence) {
        saved = 0;
    } else if (!on && sequence && saved > 0) {
        std::printf("Sequence stopped: %ld pictures, %s-000001.png on\n", saved, prefix);
    }
    sequence = on;
}

std::string nextSequenceFile() {
    char name[256];
    std::snprintf(name, sizeof name, "%s-%06ld.png", prefix, saved + 1);
    return name;
}

void sequenceFileSaved() {
    ++saved;
}

void drawReplayTab() {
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
        }
    } else if (ImGui::Button("Play")) {
        t->play();
    }
    ImGui::SameLine();
    ImGui::TextUnformatted("Speed:");
    const char* labels[] = {"1/4x", "1/2x", "1x", "2x", "4x"};
    for (int i = 0; i < 5; ++i) {
        ImGui::SameLine();
        if (ImGui::RadioButton(labels[i], t->speed() == kReplaySpeeds[i])) {
            t->setSpeed(kReplaySpeeds[i]);
        }
    }
    const long readings = t->readings();
    int k = int(t->reading());
    ImGui::SetNextItemWidth(-1);
    if (ImGui::SliderInt("##reading", &k, 1, int(std::max(1L, readings)), "reading %d",
                         ImGuiSliderFlags_AlwaysClamp) &&
        long(k) != t->reading() && long(k) != t->refusedSeek()) {
        // The slider asks again at every frame while it is held at a reading the replay did not
        // move to: that refusal is printed once.
        t->pause();
        seekReplay(k);
    }
    ImGui::Text("Reading %ld of %ld, at %.3f s of %.3f s", t->reading(), readings,
                t->secondsAt(t->reading()), t->secondsAt(readings));
    ImGui::Separator();
    bool on = sequence;
    if (ImGui::Checkbox("Save each frame as a PNG while it plays", &on)) {
        setSequenceRecording(on);
    }
    ImGui::SetNextItemWidth(-120);
    ImGui::BeginDisabled(sequence);
    ImGui::InputText("file prefix", prefix, sizeof prefix);
    ImGui::EndDisabled();
    ImGui::TextDisabled("%s-000001.png, -000002.png, ... one a drawn frame", prefix);
}

} // namespace tolvane::studio
