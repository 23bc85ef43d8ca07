// SPDX-License-Identifier: Apache-2.0
// Random seeks in a replay, timed one by one in a child process.
#include "bench/seek_bench.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/frame_bench.hpp"
#include "haptics/device_api/hd.hpp"
#include "haptics/device_api/hl.hpp"
#include "haptics/stylus_sim/replay_timeline.hpp"

namespace tolvane::bench {

namespace {

// One haptic frame of each context: the replay reads (or holds) its reading.
void hapticFrames(const HlContext contexts[2]) {
    // Each context must be current before its frame begins, as the frame calls take no context
    // argument; the 0 afterwards leaves none current.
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
    // Returned untouched when the child cannot start, fails or prints fewer than four figures, so
    // callers see -1 rather than a partial result.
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
    // The exit status is collected first, so the child is reaped even if the scan failed; both
    // must succeed for its figures to count.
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
    for (int i = 0; i < 2; ++i) {
        // Opening by name works only once playRecording has attached the two styluses, and each
        // context belongs to one of them.
        contexts[i] = hlCreateContext(hdInitDevice(names[i]));
    }
    hapticFrames(contexts);
    timeline->pause();
    std::mt19937_64 random(27);
    // The range is 1 to readings() inclusive, so the first and last readings can be drawn too.
    std::uniform_int_distribution<long> reading(1, timeline->readings());
    std::vector<double> us;
    for (long i = 0; i < seeks; ++i) {
        const long k = reading(random);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = timeline->seek(k, error);
        const auto end = std::chrono::steady_clock::now();
        // The position is compared as well as the result, so a seek that reports success but stops
        // elsewhere does not enter the timings.
        if (!ok || timeline->reading() != k) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        // Runs after the end time is taken, so reading the styluses at the new place adds nothing
        // to the seek's figure.
        hapticFrames(contexts);
    }
    // Sorting serves both figures below: with 200 seeks the median is element 100 and the slowest
    // is element 199.
    std::sort(us.begin(), us.end());
    std::printf("%ld %ld %.3f %.3f\n", currentMemory().peakKiB, timeline->readings(),
                us[us.size() / 2], us.back());
    return 0;
}

} // namespace tolvane::bench
