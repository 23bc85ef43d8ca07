// SPDX-License-Identifier: Apache-2.0
// A replay's timeline: the styluses' sources, their places in the file, the clock and the moves
// to any reading through the recording's index.
#include "haptics/stylus_sim/replay_timeline.hpp"

#include <errno.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "haptics/device_api/device_state.hpp"
#include "haptics/stylus_sim/simulation.hpp"

namespace tolvane::devsim {

namespace {

// The timelines made so far; expired ones are dropped as new ones come.
std::vector<std::weak_ptr<ReplayTimeline>> timelines;

// One stylus of a replay: its readings come from the timeline.
class TimelineSource : public StylusSource {
  public:
    TimelineSource(std::shared_ptr<ReplayTimeline> timeline, int stylus)
        : timeline_(std::move(timeline)), stylus_(stylus) {
        // The flag is kept per timeline, so when a new replay takes over a device, the old
        // source's destructor clears only the flag in its own timeline.
        timeline_->setDriving(stylus_, true);
    }
    ~TimelineSource() override { timeline_->setDriving(stylus_, false); }
    TimelineSource(const TimelineSource&) = delete;
    TimelineSource& operator=(const TimelineSource&) = delete;
    void fill(const double[6], StylusPose& pose) override { timeline_->fill(stylus_, pose); }

  private:
    // Shared ownership runs one way: sources hold the timeline and the timeline holds no source,
    // so it is freed once the last source and outside holder let go.
    std::shared_ptr<ReplayTimeline> timeline_;
    int stylus_;
};

} // namespace

ReplayTimeline::ReplayTimeline(const CheckedRecording& recording, const char* const onto[2])
    : recording_(recording) {
    for (int i = 0; i < 2; ++i) {
        names_[i] = onto[i] != nullptr ? onto[i] : "";
    }
}

ReplayTimeline::~ReplayTimeline() = default;

long ReplayTimeline::readings() const {
    return std::max(recording_.counts.readings[0], recording_.counts.readings[1]);
}

// The cast drops the fraction that slow speeds build up: clock 3.75 still shows reading 3.
long ReplayTimeline::reading() const {
    return std::min(long(clock_), readings());
}

bool ReplayTimeline::setFramesPerSecond(double fps) {
    if (!std::isfinite(fps) || fps <= 0) {
        return false;
    }
    framesPerSecond_ = fps;
    return true;
}

void ReplayTimeline::play() {
    std::string ignored;
    // A replay standing at its end would stop again at the next advance, so it is first taken back
    // to reading 1.
    if (reading() >= readings()) {
        seek(1, ignored);
    }
    playing_ = true;
    paceFrom_ = clockSeconds(); // a pause is not counted
}

void ReplayTimeline::pause() {
    playing_ = false;
}

bool ReplayTimeline::setSpeed(double speed) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(speed >= kSlowestReplay && speed <= kFastestReplay)) {
        return false;
    }
    speed_ = speed;
    return true;
}

void ReplayTimeline::setPace(ReplayPace pace) {
    // Setting the pace already in use leaves paceFrom_ alone, so time passed since the last frame
    // still counts. A real change restarts it, or the first real-time step would count the whole
    // stretch spent frame by frame.
    if (pace != pace_) {
        pace_ = pace;
        paceFrom_ = clockSeconds();
    }
}

bool ReplayTimeline::drives(const std::string& name) const {
    for (int i = 0; i < 2; ++i) {
        if (driving_[i] && names_[i] == name) {
            return true;
        }
    }
    return false;
}

// Brings the cursor to the stylus's k-th reading and leaves that reading in c.pose. It reads on
// from where the cursor stands when it can, and opens a new reader only when k lies behind it or
// an index entry is nearer.
bool ReplayTimeline::moveTo(Cursor& c, int stylus, long k, std::string& error) {
    if (c.reader != nullptr && c.at == k) {
        return true;
    }
    const int fd = descriptorOf(*recording_.file);
    const long long end = recording_.counts.bytes; // what was checked, not what came since
    const std::vector<IndexEntry>* entries =
        recording_.index != nullptr ? &recording_.index->entries[stylus - 1] : nullptr;
    // Entry e stands after e * kIndexStride readings of this stylus: readings 1 to kIndexStride
    // use entry 0, the next one uses entry 1. At least one reading is therefore left to read after
    // a jump, which fills c.pose.
    const long e = (k - 1) / kIndexStride;
    if (entries == nullptr || e >= long(entries->size())) {
        if (c.reader == nullptr || c.at > k) { // no index: from the top
            c.reader = std::make_unique<RecordingReader>(fd, recording_.path, end);
            c.at = 0;
        }
    } else if (c.reader == nullptr || c.at > k || c.at < e * kIndexStride) {
        const IndexEntry& entry = (*entries)[size_t(e)];
        c.reader =
            std::make_unique<RecordingReader>(fd, recording_.path, entry.offset, entry.line, end);
        c.at = e * kIndexStride;
    }
    int s = 0;
    StylusPose pose;
    // Only this stylus's readings are counted; those of the other are read and passed over.
    while (c.at < k) {
        switch (c.reader->next(s, pose, error)) {
        case RecordingReader::Result::Reading:
            if (s == stylus) {
                c.pose = pose;
                ++c.at;
            }
            break;
        case RecordingReader::Result::End: // shorter than when it was checked
            error = recording_.path + ": ends before reading " + std::to_string(k) + " of stylus " +
                    std::to_string(stylus);
            // Without a reader the next call opens one afresh instead of trusting a place that was
            // lost.
            c.reader.reset();
            return false;
        case RecordingReader::Result::Fault:
            c.reader.reset();
            return false;
        }
    }
    return true;
}

void ReplayTimeline::advance() {
    if (!playing_) {
        return;
    }
    if (pace_ == ReplayPace::RealTime) {
        const double now = clockSeconds();
        // Speed 0.25 at 60 frames a second moves the clock 1.5 readings in 0.1 s. The max keeps it
        // from running backwards should the clock be replaced by one that is behind.
        clock_ += speed_ * framesPerSecond_ * std::max(0.0, now - paceFrom_);
        paceFrom_ = now;
    } else {
        // At speed 0.25 the clock goes 1, 1.25, 1.5, 1.75, 2, so reading 1 shows for four frames.
        clock_ += speed_;
    }
    // Fast speeds may step past the end: with 10 readings at speed 4 the clock goes 1, 5, 9 and
    // then 13, which is cut to 10.
    if (clock_ >= double(readings())) {
        clock_ = double(readings());
        playing_ = false;
        ++ends_;
    }
}

void ReplayTimeline::fill(int stylus, StylusPose& pose) {
    const int i = stylus - 1;
    // For calls 1, 2, 1, 2 the third finds its flag set, moves the clock and clears both flags, so
    // the fourth shows the same reading without moving it again. The first call moves nothing,
    // which lets reading 1 be seen.
    if (filled_[i]) { // this stylus comes round again: a new frame
        advance();
        filled_[0] = filled_[1] = false;
    }
    filled_[i] = true;
    Cursor& c = cursors_[i];
    // The pose is left as the caller passed it, while the clock has already moved on for the other
    // stylus.
    if (c.failed) {
        return;
    }
    std::string error;
    if (!moveTo(c, stylus, std::min(reading(), recording_.counts.readings[i]), error)) {
        // The file changed since it was checked.
        c.failed = true;
        std::fprintf(stderr, "%s: %s; stylus %d holds still from here\n",
                     program_invocation_short_name, error.c_str(), stylus);
        return;
    }
    pose = c.pose;
}

bool ReplayTimeline::seek(long k, std::string& error) {
    // Noted before the checks so that each early return leaves it standing; only a completed move
    // sets it back to 0.
    refusedSeek_ = k;
    if (k < 1 || k > readings()) {
        error = recording_.path + ": no reading " + std::to_string(k) +
                " (it holds readings 1 to " + std::to_string(readings()) + ")";
        return false;
    }
    // Both styluses are checked before either is moved.
    for (int i = 0; i < 2; ++i) {
        if (driving_[i] && cursors_[i].failed) {
            error = recording_.path + ": stylus " + std::to_string(i + 1) +
                    " holds still since the file changed under the replay";
            return false;
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (!driving_[i]) {
            continue;
        }
        Cursor& c = cursors_[i];
        if (!moveTo(c, i + 1, std::min(k, recording_.counts.readings[i]), error)) {
            return false;
        }
        Device& d = attachDevice(names_[i].c_str());
        if (!d.plugged) {
            continue; // pulled out: it holds still
        }
        // Written straight to the device, since its source is asked only at a haptic frame and a
        // paused replay should show the move at once.
        d.stylus = c.pose;
        devlib::setButton(d, 1, c.pose.button1);
        devlib::setButton(d, 2, c.pose.button2);
    }
    // Any fraction left from a slow speed is dropped here.
    clock_ = double(k);
    paceFrom_ = clockSeconds(); // in real time, reading k is shown from now
    refusedSeek_ = 0;
    return true;
}

bool ReplayTimeline::poseAt(int stylus, long k, StylusPose& pose, std::string& error) {
    if ((stylus != 1 && stylus != 2) || recording_.counts.readings[stylus - 1] == 0) {
        error = recording_.path + ": holds no reading of stylus " + std::to_string(stylus);
        return false;
    }
    if (k < 1 || k > readings()) {
        error = recording_.path + ": no reading " + std::to_string(k) +
                " (it holds readings 1 to " + std::to_string(readings()) + ")";
        return false;
    }
    // A cursor of its own keeps the lookup from disturbing the places playback reads from.
    Cursor c;
    if (!moveTo(c, stylus, std::min(k, recording_.counts.readings[stylus - 1]), error)) {
        return false;
    }
    pose = c.pose;
    return true;
}

std::shared_ptr<ReplayTimeline> playRecording(const CheckedRecording& recording,
                                              const char* const names[2], int& attached) {
    const char* onto[2] = {names[0], nullptr};
    // A second stylus without readings gets no device name, so that device keeps the source it
    // has.
    if (names[1] != nullptr && recording.counts.readings[1] > 0) {
        onto[1] = names[1];
    }
    auto timeline = std::make_shared<ReplayTimeline>(recording, onto);
    attached = 0;
    for (int i = 0; i < 2; ++i) {
        if (onto[i] != nullptr && recording.counts.readings[i] > 0) {
            // Replacing the source destroys the earlier one, which may release the last hold on an
            // older timeline. The clean-up below comes after this loop so that it catches those
            // too.
            attachDevice(onto[i]).source = std::make_unique<TimelineSource>(timeline, i + 1);
            ++attached;
        }
    }
    timelines.erase(
        std::remove_if(timelines.begin(), timelines.end(),
                       [](const std::weak_ptr<ReplayTimeline>& t) { return t.expired(); }),
        timelines.end());
    timelines.push_back(timeline);
    return timeline;
}

std::vector<std::string> replayedFiles() {
    std::vector<std::string> paths;
    for (const std::weak_ptr<ReplayTimeline>& weak : timelines) {
        // The lock keeps the timeline alive while its path is copied. Two replays of one file list
        // it twice.
        if (std::shared_ptr<ReplayTimeline> t = weak.lock()) {
            paths.push_back(t->path());
        }
    }
    return paths;
}

std::shared_ptr<ReplayTimeline> replayOn(const char* name) {
    for (const std::weak_ptr<ReplayTimeline>& weak : timelines) {
        std::shared_ptr<ReplayTimeline> t = weak.lock();
        // Being alive is not enough: a caller may still hold a timeline whose source has been
        // taken off the device.
        if (t != nullptr && t->drives(name)) {
            return t;
        }
    }
    return nullptr;
}

} // namespace tolvane::devsim
