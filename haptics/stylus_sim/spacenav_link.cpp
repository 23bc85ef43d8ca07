// SPDX-License-Identifier: Apache-2.0
// spacenavd's native protocol on a non-blocking UNIX socket: the greeting, the device query and
// the event packets, read in whole packets within a budget.
#include "haptics/stylus_sim/spacenav_link.hpp"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tolvane::devsim {

namespace {

constexpr unsigned char kGreeting[4] = {1, 0x55, 0xaa, 0x7f};
constexpr int32_t kRequestBase = 0x7faa2000;
constexpr int32_t kRequestDeviceType = kRequestBase + 5;
constexpr int32_t kMotion = 0, kPress = 1, kRelease = 2, kDevice = 3, kLastEvent = 6;

// Writes all of `size` bytes at once without waiting; false otherwise.
bool sendAll(int fd, const void* data, size_t size) {
    return ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL) == ssize_t(size);
}

} // namespace

bool SpacenavLink::open(const std::string& path, std::string& reason) {
    close();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        reason = std::strerror(ENAMETOOLONG);
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // A UNIX socket connects at once or not at all; a daemon whose queue of connections is full
    // (EAGAIN) counts as not answering this time.
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !sendAll(fd_, kGreeting, sizeof kGreeting)) {
        reason = std::strerror(errno);
        close();
        return false;
    }
    state_ = State::Greeting;
    kept_ = 0;
    return true;
}

void SpacenavLink::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    state_ = State::Closed;
    kept_ = 0;
}

void SpacenavLink::lose(SpacenavRead& out) {
    out.lost = true;
    close();
}

void SpacenavLink::read(SpacenavRead& out) {
    out.count = 0;
    out.answered = out.device = out.full = out.lost = false;
    if (state_ == State::Closed) {
        return;
    }
    const size_t room = sizeof buffer_ - kept_;
    const ssize_t n = ::recv(fd_, buffer_ + kept_, room, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        lose(out);
        return;
    }
    if (n < 0) {
        return;
    }
    kept_ += size_t(n);
    out.full = size_t(n) >= kSpacenavFullPackets * kSpacenavPacketBytes;
    size_t at = 0;
    while (true) {
        const size_t left = kept_ - at;
        // A daemon that reads the greeting late sends the events of that time before its answer
        // (they are packets of the same shape), so the answer may come after whole packets.
        if (state_ == State::Greeting && left >= sizeof kGreeting &&
            std::memcmp(buffer_ + at + 1, kGreeting + 1, sizeof kGreeting - 1) == 0) {
            if (!greeted(buffer_[at], out)) {
                lose(out);
                return;
            }
            at += sizeof kGreeting;
            continue;
        }
        if (left < kSpacenavPacketBytes) {
            break;
        }
        int32_t p[8];
        std::memcpy(p, buffer_ + at, sizeof p);
        if (!packet(p, out)) {
            lose(out);
            return;
        }
        at += kSpacenavPacketBytes;
    }
    kept_ -= at;
    std::memmove(buffer_, buffer_ + at, kept_);
}

bool SpacenavLink::greeted(unsigned char version, SpacenavRead& out) {
    // A daemon that offers no version from 1 on cannot be asked about its device, so its device
    // is taken as present.
    if (version == 0) {
        state_ = State::Ready;
        out.answered = out.device = true;
        return true;
    }
    const int32_t query[8] = {kRequestDeviceType, 0, 0, 0, 0, 0, 0, 0};
    state_ = State::Querying;
    return sendAll(fd_, query, sizeof query);
}

bool SpacenavLink::packet(const int32_t p[8], SpacenavRead& out) {
    if (p[0] >= kRequestBase && p[0] < kRequestBase + 0x100) {
        if (p[0] == kRequestDeviceType && state_ == State::Querying) {
            state_ = State::Ready;
            out.answered = true;
            out.device = p[7] >= 0;
        }
        return true;
    }
    if (p[0] < kMotion || p[0] > kLastEvent) {
        return false;
    }
    SpacenavEvent& e = out.events[out.count];
    if (p[0] == kMotion) {
        e.kind = SpacenavEvent::Kind::Motion;
        std::memcpy(e.axes, p + 1, sizeof e.axes);
    } else if (p[0] == kPress || p[0] == kRelease) {
        e.kind = SpacenavEvent::Kind::Button;
        e.button = p[1];
        e.pressed = p[0] == kPress;
    } else if (p[0] == kDevice && (p[1] == 0 || p[1] == 1)) {
        e.kind = p[1] == 0 ? SpacenavEvent::Kind::DeviceAdded : SpacenavEvent::Kind::DeviceRemoved;
    } else {
        return p[0] !=
               kDevice; // events never asked for are passed over; a bad device change is not
    }
    ++out.count;
    return true;
}

} // namespace tolvane::devsim
