// SPDX-License-Identifier: Apache-2.0
// A scripted spacenavd for the tests: it listens on a private UNIX socket and speaks the native
// spacenav protocol to libspnav, as far as libspnav's behaviour and its traffic show it.
//
// The protocol as observed: the client writes a four-byte greeting whose first byte is the
// protocol version it offers (1; then 0x55, 0xaa, 0x7f) and waits up to 0.3 s for the daemon's
// four bytes, whose first byte is the version they agree on (without an answer it takes version
// 0). A request is a packet of type 0x7faa2000 + its code, answered by a packet of the same
// type whose last field is -1 when the daemon has no device. Each event then comes as one packet of
// eight 32-bit integers in the machine's byte order: the packet type, then its data. Type 0:
// motion, x, y, z, rx, ry, rz and the period in milliseconds; type 1: a button pressed, its number;
// type 2: a button released, its number; type 3 (version 1): a device change, the operation (0
// added, 1 removed), the device's id and type and its USB vendor and product ids.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/wakeable_thread.hpp"

namespace tolvane::test {

class SpacenavDaemon {
  public:
    // Listens on `path` (an old socket file there is removed) and answers clients from a thread
    // of its own; ok() tells whether it listens.
    explicit SpacenavDaemon(const std::string& path);
    // Stops, as stop().
    ~SpacenavDaemon();
    SpacenavDaemon(const SpacenavDaemon&) = delete;
    SpacenavDaemon& operator=(const SpacenavDaemon&) = delete;

    bool ok() const { return listening_ >= 0; }
    const std::string& path() const { return path_; }

    // Waits until `count` clients in all have been greeted; false after `seconds`.
    bool waitForClients(int count, double seconds = 30) const;
    // Clients greeted so far.
    int clients() const;

    // Events to the current client, each one packet in one write; false without a client or
    // when the write failed.
    bool motion(int x, int y, int z, int rx, int ry, int rz);
    bool button(int number, bool pressed);
    bool device(bool added);
    // Bytes to the current client as they are (half a packet, garbage); false as above.
    bool raw(const void* bytes, size_t size);
    // Starts writing motion packets to the current client from a thread of its own, as fast as
    // the client takes them: `packets` of them (x at 350, the last one all zeros), or without
    // end when `packets` is negative, until stopFlood().
    void flood(long packets);
    // Ends a flood (waits for its thread); nothing without one.
    void stopFlood();
    // Whether a flood has written all its packets.
    bool floodWritten() const { return floodDone_; }
    // Packets the current flood has written.
    long floodSent() const { return floodSent_; }
    // What the socket holds for the current client that it has not read, in the kernel's
    // reckoning (with its overhead, several hundred bytes a packet): 0 once all is read; -1
    // without a client.
    long unread() const;
    // Whether a new client's greeting is answered (the default) or left unanswered.
    void answerGreetings(bool answer);
    // Answers the current client's greeting now, late, after whatever was sent before.
    bool answerGreetingNow();
    // Whether the device query is answered with a device (the default) or with none.
    void setDevice(bool present);
    // Requests answered so far.
    int requests() const;

    // Closes the current client's connection and goes on listening.
    void dropClient();
    // The daemon is gone: the client's connection and the socket are closed and the socket file
    // removed.
    void stop();

  private:
    void serve();
    bool send(const int packet[8]);

    std::string path_;
    int listening_ = -1;
    int client_ = -1; // guarded by mutex_
    int greeted_ = 0; // guarded by mutex_
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    WakeableThread serving_; // answers clients until stop()
    bool answer_ = true;     // guarded by mutex_
    bool hasDevice_ = true;  // guarded by mutex_
    int requests_ = 0;       // guarded by mutex_
    std::thread flood_;
    std::atomic<bool> floodStop_{false};
    std::atomic<bool> floodDone_{false};
    std::atomic<long> floodSent_{0};
};

// True when something is at spacenavd's default socket, /var/run/spnav.sock: on a machine where
// the spacenavd package started its daemon, the cases that expect nothing there cannot run.
bool defaultSpacenavSocketPresent();

} // namespace tolvane::test
