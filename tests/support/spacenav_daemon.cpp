// SPDX-License-Identifier: Apache-2.0
// The scripted spacenavd: a listening socket, a greeting and event packets.
#include "tests/support/spacenav_daemon.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace tolvane::test {

namespace {

constexpr int kMotion = 0, kPress = 1, kRelease = 2, kDevice = 3;
constexpr int kDeviceAdded = 0, kDeviceRemoved = 1;

// Reads exactly `size` bytes within a second; false otherwise.
bool readAll(int fd, unsigned char* to, size_t size) {
    size_t got = 0;
    while (got < size) {
        pollfd p = {fd, POLLIN, 0};
        if (::poll(&p, 1, 1000) <= 0) {
            return false;
        }
        const ssize_t n = ::read(fd, to + got, size - got);
        if (n <= 0) {
            return false;
        }
        got += size_t(n);
    }
    return true;
}

} // namespace

SpacenavDaemon::SpacenavDaemon(const std::string& path) : path_(path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path || ::pipe(wake_) != 0) {
        return;
    }
    std::strcpy(address.sun_path, path.c_str());
    ::unlink(path.c_str());
    listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listening_ < 0) {
        return;
    }
    if (::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening_, 4) != 0) {
        ::close(listening_);
        listening_ = -1;
        return;
    }
    thread_ = std::thread([this] { serve(); });
}

SpacenavDaemon::~SpacenavDaemon() {
    stop();
    for (int fd : wake_) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void SpacenavDaemon::serve() {
    while (true) {
        pollfd p[2] = {{listening_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0 || (p[1].revents & POLLIN) != 0) {
            return;
        }
        const int fd = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // The client offers its version; the daemon answers with the same four bytes, so they
        // agree on it. The answer goes out under the lock, so that no event can precede it.
        unsigned char greeting[4];
        if (!readAll(fd, greeting, sizeof greeting)) {
            ::close(fd);
            continue;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        if (::send(fd, greeting, sizeof greeting, MSG_NOSIGNAL) != ssize_t(sizeof greeting)) {
            ::close(fd);
            continue;
        }
        if (client_ >= 0) {
            ::close(client_);
        }
        client_ = fd;
        ++greeted_;
        changed_.notify_all();
    }
}

bool SpacenavDaemon::waitForClients(int count, double seconds) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds),
                             [&] { return greeted_ >= count; });
}

int SpacenavDaemon::clients() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return greeted_;
}

bool SpacenavDaemon::send(const int packet[8]) {
    std::lock_guard<std::mutex> lock(mutex_);
    const ssize_t size = 8 * sizeof(int);
    return client_ >= 0 && ::send(client_, packet, size_t(size), MSG_NOSIGNAL) == size;
}

bool SpacenavDaemon::motion(int x, int y, int z, int rx, int ry, int rz) {
    const int packet[8] = {kMotion, x, y, z, rx, ry, rz, 16};
    return send(packet);
}

bool SpacenavDaemon::button(int number, bool pressed) {
    const int packet[8] = {pressed ? kPress : kRelease, number, 0, 0, 0, 0, 0, 0};
    return send(packet);
}

bool SpacenavDaemon::device(bool added) {
    // A SpaceNavigator (USB 046d:c626), device type 0x206 as libspnav numbers it.
    const int packet[8] = {
        kDevice, added ? kDeviceAdded : kDeviceRemoved, 0, 0x206, 0x046d, 0xc626, 0, 0};
    return send(packet);
}

void SpacenavDaemon::dropClient() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (client_ >= 0) {
        ::close(client_);
        client_ = -1;
    }
}

void SpacenavDaemon::stop() {
    if (thread_.joinable()) {
        const char byte = 1;
        if (::write(wake_[1], &byte, 1) == 1) {
            thread_.join();
        } else {
            thread_.detach();
        }
    }
    dropClient();
    if (listening_ >= 0) {
        ::close(listening_);
        listening_ = -1;
        ::unlink(path_.c_str());
    }
}

} // namespace tolvane::test
