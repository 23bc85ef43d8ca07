// SPDX-License-Identifier: Apache-2.0
// One connection to spacenavd on its UNIX socket, spoken in the daemon's native protocol
// (version 1), without ever waiting: every call does at most a few non-blocking socket calls.
//
// The protocol as the daemon speaks it: the client writes four bytes offering its version (1,
// then 0x55, 0xaa, 0x7f) and the daemon answers with four bytes of the same shape naming the
// version they agree on; a daemon busy when the client came answers late, after the events of the
// time between, so the answer may come after whole packets. Everything else comes in packets of
// eight 32-bit integers in the machine's byte order, the first being the packet's type: 0 motion
// (x, y, z, rx, ry, rz, the period in milliseconds), 1 and 2 a button pressed and released (its
// number), 3 a device change (0 added, 1 removed, then the device's id, type and USB ids); types 4
// to 6 are events this client never asks for. A request is a packet of type 0x7faa2000 + code,
// answered by a packet of the same type whose last integer is negative when the daemon has no
// device; the link asks for the device's type (code 5). Anything else on the stream is not the
// protocol.
//
// The link reads at most kSpacenavFramePackets packets in one call and keeps a packet's first
// bytes until the rest arrives, so the stream is always taken in whole packets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvane::devsim {

// Packets read in one call at most; the rest wait for the next.
inline constexpr size_t kSpacenavFramePackets = 256;
// Bytes of one packet.
inline constexpr size_t kSpacenavPacketBytes = 32;
// Packets waiting that make the socket full enough for the daemon to have dropped some: spacenavd
// writes without waiting and drops what does not fit, and a socket with Linux's default buffer
// takes about 278 of its packets; three quarters of that leaves room for smaller buffers.
inline constexpr size_t kSpacenavFullPackets = 192;

// One event of the stream, in the daemon's own units (counts) and numbering.
struct SpacenavEvent {
    enum class Kind { Motion, Button, DeviceAdded, DeviceRemoved };
    Kind kind = Kind::Motion;
    int axes[6] = {0, 0, 0, 0, 0, 0}; // Motion: x, y, z, rx, ry, rz
    int button = 0;                   // Button: its number
    bool pressed = false;             // Button: pressed, or released
};

// What one read brought.
struct SpacenavRead {
    SpacenavEvent events[kSpacenavFramePackets]; // in the stream's order
    size_t count = 0;
    bool answered = false; // the device query was answered in this read
    bool device = false;   // with answered: whether the daemon has a device
    bool full = false;     // kSpacenavFullPackets or more waited: the daemon may have dropped some
    bool lost = false;     // the connection ended, failed or carried what is not the protocol
};

class SpacenavLink {
  public:
    // Where the handshake stands.
    enum class State { Closed, Greeting, Querying, Ready };

    SpacenavLink() = default;
    ~SpacenavLink() { close(); }
    SpacenavLink(const SpacenavLink&) = delete;
    SpacenavLink& operator=(const SpacenavLink&) = delete;

    // Connects to the socket at `path` without waiting and writes the greeting; false, closed,
    // with errno's reason in `reason` when that fails.
    bool open(const std::string& path, std::string& reason);
    // Takes what waits on the socket into `out`, at most kSpacenavFramePackets packets, without
    // waiting; the greeting's answer and the device query are handled on the way. After `lost`
    // the link is closed.
    void read(SpacenavRead& out);
    // Closes the connection; nothing when it is closed.
    void close();

    State state() const { return state_; }
    // The socket, for a wait on it (poll); -1 when closed.
    int fd() const { return fd_; }

  private:
    // Takes the daemon's answer to the greeting and asks about the device; false when the
    // question cannot be written.
    bool greeted(unsigned char version, SpacenavRead& out);
    // Takes the packet at `p`; false when it is not the protocol.
    bool packet(const int32_t p[8], SpacenavRead& out);
    void lose(SpacenavRead& out);

    int fd_ = -1;
    State state_ = State::Closed;
    // Bytes read and not yet taken: a greeting's answer or a packet's first bytes, then a read's
    // packets while they are taken.
    alignas(int32_t) unsigned char buffer_[kSpacenavFramePackets * kSpacenavPacketBytes];
    size_t kept_ = 0;
};

} // namespace tolvane::devsim
