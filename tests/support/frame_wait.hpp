// SPDX-License-Identifier: Apache-2.0
// How long a call kept its thread waiting: the wall-clock seconds it took when the thread slept in
// it (a voluntary context switch: a blocking read, a poll with a timeout, a sleep), and 0 when it
// never slept. A loaded machine that only preempts the thread adds involuntary switches alone, so
// it cannot make a call that never waits look like one that does.
#pragma once

#include <sys/resource.h>

#include <chrono>

namespace tolvane::test {

// The voluntary context switches of the calling thread so far.
inline long voluntarySwitches() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// Runs call() and returns the seconds it waited (see above).
template <class Call> double secondsWaitedIn(Call&& call) {
    const long switchesBefore = voluntarySwitches();
    const auto start = std::chrono::steady_clock::now();
    call();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return voluntarySwitches() > switchesBefore ? seconds : 0.0;
}

} // namespace tolvane::test
