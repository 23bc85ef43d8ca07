// SPDX-License-Identifier: Apache-2.0
// Replay memory: a short and a long recording, each checked and played in a process of its own,
// and seeks in each.
#include "bench/replay_bench.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/frame_bench.hpp"
#include "haptics/device_api/hd.hpp"
#include "haptics/device_api/hl.hpp"
#include "haptics/stylus_sim/replay_timeline.hpp"
#include "haptics/stylus_sim/stylus_recording.hpp"

namespace tolvane::bench {

namespace {

// Writes a recording of `readings` readings to `path`; false when it cannot.
bool writeRecording(const std::string& path, long readings) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        return false;
    }
    // The header line comes first; if it cannot be written, ok is already false and the loop below
    // writes nothing.
    bool ok = std::fprintf(f, "%s %d\n", devsim::kRecordingFormat, devsim::kRecordingVersion) > 0;
    // The first field alternates 1, 2, 1, 2, so the two styluses take turns. Reading 0 is written
    // as "1 0.5 0 0 1 0 0 0 1 0 0 0 1 1 0", and reading 90 as "1 90.5 -1 6 1 0 0 0 1 0 0 0 1 1 0".
    for (long i = 0; ok && i < readings; ++i) {
        // The coordinates change with the reading, so that every line is parsed afresh.
        ok = std::fprintf(f, "%d %ld.5 %ld %d 1 0 0 0 1 0 0 0 1 %d 0\n", int(i % 2) + 1, i % 997,
                          -(i % 89), int(i % 7), int(i % 3 == 0)) > 0;
    }
    // fclose stands first so that the file is closed even after a failed write; it also flushes
    // the buffer, so a full disk may only show up here.
    return std::fclose(f) == 0 && ok;
}

// Replays `path` in a child process; its peak resident memory, -1 when it failed.
long childPeak(const char* self, const std::string& path, long readings) {
    // The arguments are those runReplayChild expects. The last is a frame count: each frame takes
    // one reading of each stylus, so 100 readings need 50 frames, and an odd 101 is rounded up to
    // 51.
    const std::string command = std::string("'") + self + "' --replay-peak '" + path + "' " +
                                std::to_string((readings + 1) / 2);
    std::FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) {
        return -1;
    }
    long peak = -1;
    // A child that fails prints its message to stderr, which is not in this pipe, so the scan
    // finds no number and the peak stays -1.
    if (std::fscanf(child, "%ld", &peak) != 1) {
        peak = -1;
    }
    // pclose waits for the child and yields its exit status; a number printed by a child that then
    // exited with an error is dropped.
    return pclose(child) == 0 ? peak : -1;
}

// One haptic frame of each context: the replay reads (or holds) its reading.
void hapticFrames(const HlContext contexts[2]) {
    // hlBeginFrame has to come before hlCheckEvents, since the reading taken there may raise the
    // button events that hlCheckEvents delivers.
    for (int i = 0; i < 2; ++i) {
        hlMakeCurrent(contexts[i]);
        hlBeginFrame();
        hlCheckEvents();
        hlEndFrame();
    }
    hlMakeCurrent(0);
}

} // namespace

SeekFigures measureSeeks(const char* self, const std::string& path, long seeks) {
    // This stays at its defaults and is what every failure returns; the scan fills a separate
    // object, so a half-read line cannot mix real figures with -1.
    SeekFigures f;
    const std::string command =
        std::string("'") + self + "' --seek-peak '" + path + "' " + std::to_string(seeks);
    std::FILE* child = popen(command.c_str(), "r");
    if (child == nullptr) {
        return f;
    }
    SeekFigures read;
    const bool ok = std::fscanf(child, "%ld %ld %lf %lf", &read.peakKiB, &read.readings,
                                &read.medianUs, &read.maxUs) == 4;
    // pclose is called before ok is looked at, so the child is waited for even when its output did
    // not parse.
    return pclose(child) == 0 && ok ? read : f;
}

int seekAndPrint(const char* path, long seeks) {
    const char* const names[2] = {"replay stylus 1", "replay stylus 2"};
    std::string error;
    devsim::CheckedRecording recording;
    if (!devsim::openRecording(path, recording, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int attached = 0;
    const std::shared_ptr<devsim::ReplayTimeline> timeline =
        devsim::playRecording(recording, names, attached);
    recording = devsim::CheckedRecording{}; // the timeline holds the file
    HlContext contexts[2];
    // The devices are opened by the names playRecording was given, so this has to follow it.
    for (int i = 0; i < 2; ++i) {
        contexts[i] = hlCreateContext(hdInitDevice(names[i]));
    }
    hapticFrames(contexts);
    // Paused, the timeline should move only by the seeks, and the haptic frames between them hold
    // the reading that was sought.
    timeline->pause();
    // The constant seed makes the sequence repeat from run to run for the same number of readings.
    std::mt19937_64 random(27);
    // Both bounds are included and readings count from 1, so the timeline must have at least one.
    std::uniform_int_distribution<long> reading(1, timeline->readings());
    std::vector<double> us;
    for (long i = 0; i < seeks; ++i) {
        const long k = reading(random);
        // Only the seek lies between the two clock readings; the check, the push_back and the
        // haptic frames are left out of the figure.
        const auto start = std::chrono::steady_clock::now();
        const bool ok = timeline->seek(k, error);
        const auto end = std::chrono::steady_clock::now();
        // One seek that fails or lands on another reading ends the child with 1, and measureSeeks
        // then reports no figures at all for this recording.
        if (!ok || timeline->reading() != k) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        hapticFrames(contexts);
    }
    // Once sorted, the slowest seek is last and the median is at size / 2: index 2 of five, and
    // for an even count the upper of the middle two, so 10, 20, 30, 40 gives 30.
    std::sort(us.begin(), us.end());
    // The order of the four fields must match the fscanf in measureSeeks.
    std::printf("%ld %ld %.3f %.3f\n", currentMemory().peakKiB, timeline->readings(),
                us[us.size() / 2], us.back());
    return 0;
}

ReplayPeaks measureReplayPeaks(const char* self, long readings, long seeks) {
    ReplayPeaks peaks;
    // An array rather than a pointer to a literal, because mkdtemp overwrites the X's in place.
    char folder[] = "/tmp/tolvane-replay-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return peaks;
    }
    const std::string shortPath = std::string(folder) + "/short.txt";
    const std::string longPath = std::string(folder) + "/long.txt";
    // If either file cannot be written, no child is started and each peak stays -1.
    if (writeRecording(shortPath, 100) && writeRecording(longPath, readings)) {
        peaks.shortKiB = childPeak(self, shortPath, 100);
        peaks.longKiB = childPeak(self, longPath, readings);
        peaks.shortSeeks = measureSeeks(self, shortPath, seeks);
        peaks.longSeeks = measureSeeks(self, longPath, seeks);
    }
    // Runs whether or not the recordings were written; the files go first because rmdir removes
    // only an empty folder.
    std::remove(shortPath.c_str());
    std::remove(longPath.c_str());
    rmdir(folder);
    return peaks;
}

// Figures of a failed replay or seek run enter the rows as the -1 they hold.
std::vector<TableRow> replayRows(const ReplayPeaks& replay, long readings) {
    const std::string n = std::to_string(readings);
    return {
        {"peak memory replaying " + n + " readings vs 100", double(replay.longKiB),
         double(replay.shortKiB), "KiB"},
        {"peak memory seeking " + n + " readings vs 100", double(replay.longSeeks.peakKiB),
         double(replay.shortSeeks.peakKiB), "KiB"},
        {"seek, median, " + n + " readings vs 100", replay.longSeeks.medianUs,
         replay.shortSeeks.medianUs, "us"},
        {"seek, slowest, " + n + " readings vs goal", replay.longSeeks.maxUs, kSeekGoalUs, "us"},
    };
}

int runReplayChild(int argc, char** argv) {
    // A child command has exactly four arguments: the program, the option, the file and a count.
    // Anything else gets -1, which neither child function returns.
    if (argc != 4) {
        return -1;
    }
    // The count means frames for --replay-peak and seeks for --seek-peak.
    const long n = std::strtol(argv[3], nullptr, 10);
    if (std::strcmp(argv[1], "--replay-peak") == 0) {
        return replayAndPrintPeak(argv[2], n);
    }
    return std::strcmp(argv[1], "--seek-peak") == 0 ? seekAndPrint(argv[2], n) : -1;
}

// The 50 ms is written out in the text, so it has to change together with kSeekGoalUs (50000 us).
std::string seekGoalLabel(long readings) {
    return "slowest of the random seeks in " + std::to_string(readings) +
           " readings <= 50 ms (ratio to 50 ms)";
}

int replayAndPrintPeak(const char* path, long frames) {
    const char* const names[2] = {"replay stylus 1", "replay stylus 2"};
    std::string error;
    if (!devsim::attachReplay(path, names, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    HlContext contexts[2];
    for (int i = 0; i < 2; ++i) {
        contexts[i] = hlCreateContext(hdInitDevice(names[i]));
    }
    // Each pass takes one reading per stylus, which is why childPeak asks for half as many frames
    // as the file has readings.
    for (long frame = 0; frame < frames; ++frame) {
        for (HlContext c : contexts) {
            hlMakeCurrent(c);
            hlBeginFrame();  // the replay reads its next reading here
            hlCheckEvents(); // the button events it raised, as the haptic frame takes them
            hlEndFrame();
        }
    }
    hlMakeCurrent(0);
    // The peak is taken after the last frame, so it covers the check and the whole playback;
    // childPeak scans this single number.
    std::printf("%ld\n", currentMemory().peakKiB);
    return 0;
}

} // namespace tolvane::bench
