// SPDX-License-Identifier: Apache-2.0
// The timeline of a replayed recording: which reading its styluses show, played, paused, paced
// and moved to any reading.
//
// Readings are numbered from 1 on. Reading k is each recorded stylus's k-th reading; a stylus
// with fewer readings than the other holds its last. The timeline has as many readings as the
// stylus with the most. A recording holds no times: it has one reading per haptic frame of the
// session, so the replay shows one reading per haptic frame at speed 1, and the time of reading
// k is k - 1 frames at the session's frame rate (framesPerSecond, 60 unless set). Both styluses
// follow the one clock: it moves on when a stylus's device begins its next haptic frame, so a
// frame that runs both devices moves it once.
//
// The clock is paced in one of two ways. Frame by frame (as tolvane-sim replays, so that a
// replayed session runs frame for frame as it was recorded), at speed s it moves s readings a
// frame (1/4 shows each reading for four frames, 4 moves four readings at once). In real time
// (as the studio replays), at speed s it moves s * framesPerSecond readings a second of the
// simulation's clock, measured from one haptic frame to the next, whatever the frame rate; the
// time it spends paused is not counted. Either way it stops at the last reading. A move to another
// reading reads forward from the nearest entry of the recording's index (stylus_recording.hpp),
// never the file whole, and sets the styluses to that reading at once, so that the next haptic
// frame reads them there: the tracking of that frame gives the arms the pose the live session had
// when it read that reading, since every tracking solve starts from the same pose.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "haptics/stylus_sim/stylus_recording.hpp"

namespace tolvane::devsim {

// How a replay's clock moves on while it plays.
enum class ReplayPace {
    PerFrame, // speed readings at each haptic frame
    RealTime, // speed * framesPerSecond readings a second of clockSeconds()
};

// The slowest and fastest speed of a replay.
inline constexpr double kSlowestReplay = 0.25;
inline constexpr double kFastestReplay = 4.0;

// One replay's timeline, shared by the sources of its styluses.
class ReplayTimeline {
  public:
    // Plays `recording`, its stylus 1 on the device `onto[0]`, its stylus 2 on `onto[1]` (either
    // may be nullptr: that stylus is not played).
    ReplayTimeline(const CheckedRecording& recording, const char* const onto[2]);
    ~ReplayTimeline();
    ReplayTimeline(const ReplayTimeline&) = delete;
    ReplayTimeline& operator=(const ReplayTimeline&) = delete;

    // The recording's path, as it was given.
    const std::string& path() const { return recording_.path; }
    // How many readings the timeline has.
    long readings() const;
    // The reading the styluses show now (after a seek, the one they were set to); 1 before the
    // first frame.
    long reading() const;
    // Seconds from reading 1 to reading `k` at framesPerSecond.
    double secondsAt(long k) const { return double(k - 1) / framesPerSecond_; }
    // The session's frame rate that times are counted in (frames a second, above 0).
    double framesPerSecond() const { return framesPerSecond_; }
    // Sets the frame rate of secondsAt; false (nothing changed) unless it is finite and above 0.
    bool setFramesPerSecond(double fps);

    // Whether the replay moves on at each frame.
    bool playing() const { return playing_; }
    // Moves on from the reading shown (from reading 1 again when that is the last).
    void play();
    // Holds the reading shown.
    void pause();
    // Readings per frame (frame by frame) or per reading's time (in real time) while playing.
    double speed() const { return speed_; }
    // Sets the speed; false (nothing changed) unless it is from kSlowestReplay to kFastestReplay.
    bool setSpeed(double speed);
    // How the clock moves on (frame by frame unless set).
    ReplayPace pace() const { return pace_; }
    // Sets how the clock moves on; real time counts from this moment.
    void setPace(ReplayPace pace);
    // How many times the replay has played to its last reading and stopped there.
    long ends() const { return ends_; }

    // Sets the styluses to reading `k` now; false with one line in `error` (and nothing changed)
    // when there is no reading k, the file cannot be read there, or a stylus's replay has failed
    // since (the file changed under it: that stylus holds still, and the replay moves no more).
    bool seek(long k, std::string& error);
    // The reading of the last seek when it was refused; 0 after one that moved the styluses (or
    // before any), so that a control asking for the same reading again and again can tell.
    long refusedSeek() const { return refusedSeek_; }
    // Stylus `stylus`'s pose at reading `k` (its last when it has fewer), read from the file;
    // false with one line in `error` when the recording has no such stylus or reading.
    bool poseAt(int stylus, long k, StylusPose& pose, std::string& error);

    // Called by the source of `stylus` (1 or 2) at its haptic frame: moves the timeline on once
    // a frame and fills `pose` with the stylus's reading.
    void fill(int stylus, StylusPose& pose);
    // The sources say whether they drive their device (a detached stylus's source is gone).
    void setDriving(int stylus, bool driving) { driving_[stylus - 1] = driving; }
    // Whether one of its styluses plays on the device `name` now.
    bool drives(const std::string& name) const;

  private:
    // One stylus's place in the file: its reader stands after its reading `at`.
    struct Cursor {
        std::unique_ptr<RecordingReader> reader;
        long at = 0;
        StylusPose pose;
        bool failed = false; // the file changed since its check: the stylus holds
    };
    bool moveTo(Cursor& c, int stylus, long k, std::string& error);
    void advance();

    CheckedRecording recording_;
    std::string names_[2]; // the devices the styluses play on; empty: not played
    Cursor cursors_[2];
    double clock_ = 1; // the reading shown, with the fraction of one that slow speeds add up
    double speed_ = 1;
    double framesPerSecond_ = 60;
    ReplayPace pace_ = ReplayPace::PerFrame;
    double paceFrom_ = 0; // in real time: the clock's seconds it has moved on to
    long ends_ = 0;
    bool playing_ = true;
    long refusedSeek_ = 0;
    bool filled_[2] = {false, false}; // stylus filled since the last move on
    bool driving_[2] = {false, false};
};

// Attaches `recording` as attachRecording does (stylus_recording.hpp) and returns its timeline;
// `attached` is how many styluses it drives (0: the timeline plays nothing).
std::shared_ptr<ReplayTimeline> playRecording(const CheckedRecording& recording,
                                              const char* const names[2], int& attached);

// The files of the replays attached now, as their paths were given.
std::vector<std::string> replayedFiles();
// The timeline of the replay that drives the device `name` now; nullptr when none does.
std::shared_ptr<ReplayTimeline> replayOn(const char* name);

} // namespace tolvane::devsim
