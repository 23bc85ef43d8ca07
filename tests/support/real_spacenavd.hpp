// SPDX-License-Identifier: Apache-2.0
// Debian's real spacenavd for the tests, run so that it touches nothing of the machine: in a
// private mount and network namespace (unshare -m -n) where /run, /tmp/.X11-unix and /dev/input
// are folders of the test's own and no abstract socket of the machine is seen, with its
// configuration and log in the test's folder. Its socket is then
// FOLDER/run/spnav.sock. Its device is a Magellan SpaceMouse played on a pseudo-terminal through
// the daemon's serial option.
//
// The SpaceMouse's serial protocol, as the daemon reads it: commands and answers end with '\r';
// the daemon asks "vQ" and takes an answer naming MAGELLAN for the device. Motion comes as 'd'
// and 24 characters, four for each of x, y, z, a, b, c, each character one nibble (high nibble
// first) coded as "0AB3D56GH9:K<MN?", the value offset by 32768; buttons as 'k' and three such
// characters, buttons 1 to 4 in the first, 5 to 8 in the second. The daemon reports x, y, a and
// b as they come and z and c negated, and the buttons from 0.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/wakeable_thread.hpp"

namespace tolvane::test {

// A Magellan SpaceMouse on a pseudo-terminal.
class MagellanPty {
  public:
    MagellanPty();
    ~MagellanPty();
    MagellanPty(const MagellanPty&) = delete;
    MagellanPty& operator=(const MagellanPty&) = delete;

    bool ok() const { return master_ >= 0; }
    // The terminal the daemon opens.
    const std::string& path() const { return path_; }
    // One motion packet, in the device's own axes and counts.
    bool motion(int x, int y, int z, int a, int b, int c);
    // One button packet: bit i held is button i + 1 of the device (spacenavd's button i).
    bool buttons(unsigned held);
    // Times the daemon asked for the version ("vQ").
    int versionQueries() const { return queries_; }

  private:
    bool send(const std::string& packet);
    void answer();

    int master_ = -1;
    int slave_ = -1; // held open, so the terminal stays when the daemon closes it
    std::string path_;
    std::atomic<int> queries_{0};
    std::mutex writing_;
    WakeableThread serving_; // reads what the daemon writes to the terminal
};

// The real daemon.
class RealSpacenavd {
  public:
    // Prepares the folders under `folder`; skipReason() says when the daemon cannot run here.
    explicit RealSpacenavd(const std::string& folder);
    // Kills the daemon and ends the fake X display.
    ~RealSpacenavd();
    RealSpacenavd(const RealSpacenavd&) = delete;
    RealSpacenavd& operator=(const RealSpacenavd&) = delete;

    // Empty when the daemon can be run isolated; otherwise why not.
    const std::string& skipReason() const { return skip_; }
    // The daemon's socket, as seen from outside its namespace.
    std::string socket() const { return folder_ + "/run/spnav.sock"; }

    // Starts the daemon with `serial` as its serial device (empty: no device) and waits until its
    // socket takes connections; false after 20 s, with the log in `failure`.
    bool start(const std::string& serial);
    // Kills the daemon at once (SIGKILL) and waits for it.
    void kill();

    // An X display that takes connections and never answers, at :0 in the daemon's namespace:
    // a daemon that connects hangs there until releaseX(). Call before start().
    bool fakeX();
    // Waits until the daemon has connected to the fake display; false after 20 s.
    bool waitForXClient() const;
    // Closes the fake display's connections and socket: the daemon's X connection fails.
    void releaseX();

    // The daemon's log so far.
    std::string log() const;

  private:
    std::string folder_;
    std::string skip_;
    pid_t pid_ = -1;
    int xListening_ = -1;
    std::vector<int> xClients_; // guarded by xMutex_
    mutable std::mutex xMutex_;
    std::atomic<bool> xStop_{false};
    std::thread xThread_;
};

} // namespace tolvane::test
