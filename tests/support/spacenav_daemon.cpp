// SPDX-License-Identifier: Apache-2.0
// The scripted spacenavd: a listening socket, a greeting and event packets.
#include "tests/support/spacenav_daemon.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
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
    if (path.size() >= sizeof address.sun_path || !serving_.open()) {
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
    serving_.start([this] { serve(); });
}

SpacenavDaemon::~SpacenavDaemon() {
    stop();
}

void SpacenavDaemon::serve() {
    unsigned char request[32];
    size_t requestBytes = 0;
    int polled = -1; // the client whose requests are being read
    while (true) {
        int client;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            client = client_;
        }
        if (client != polled) {
            polled = client;
            requestBytes = 0;
        }
        pollfd p[3] = {
            {listening_, POLLIN, 0}, {serving_.wakeFd(), POLLIN, 0}, {client, POLLIN, 0}};
        // A client changed by another thread is seen within 50 ms.
        const int ready = ::poll(p, client >= 0 ? 3 : 2, 50);
        if (ready < 0 || (p[1].revents & POLLIN) != 0) {
            return;
        }
        if (client >= 0 && (p[2].revents & POLLIN) != 0) {
            // A request: answered with a packet of its type, the device's type (a SpaceMouse,
            // 0x103) or -1 in its last field without a device.
            std::lock_guard<std::mutex> lock(mutex_);
            const ssize_t n = client == client_
                                  ? ::recv(client, request + requestBytes,
                                           sizeof request - requestBytes, MSG_DONTWAIT)
                                  : -1;
            if (n > 0 && (requestBytes += size_t(n)) == sizeof request) {
                requestBytes = 0;
                int answer[8];
                std::memcpy(answer, request, sizeof answer);
                answer[1] = hasDevice_ ? 0x103 : -1;
                answer[7] = hasDevice_ ? 0 : -1;
                ::send(client, answer, sizeof answer, MSG_NOSIGNAL);
                ++requests_;
            } else if (n == 0) {
                polled = client = -1; // the client closed; nothing more to read from it
                ::close(client_);
                client_ = -1;
            }
        }
        if ((p[0].revents & POLLIN) == 0) {
            continue;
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
        if (answer_ &&
            ::send(fd, greeting, sizeof greeting, MSG_NOSIGNAL) != ssize_t(sizeof greeting)) {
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

bool SpacenavDaemon::raw(const void* bytes, size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    return client_ >= 0 && ::send(client_, bytes, size, MSG_NOSIGNAL) == ssize_t(size);
}

void SpacenavDaemon::flood(long packets) {
    stopFlood();
    floodStop_ = false;
    floodDone_ = false;
    floodSent_ = 0;
    int fd;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fd = client_ >= 0 ? ::dup(client_) : -1;
    }
    flood_ = std::thread([this, fd, packets] {
        for (long i = 0; fd >= 0 && (packets < 0 || i < packets) && !floodStop_; ++i) {
            const int packet[8] = {kMotion, i + 1 == packets ? 0 : 350, 0, 0, 0, 0, 0, 16};
            // Written without waiting while the socket takes it, as spacenavd writes (a poll
            // for room would wait once a quarter of the socket's buffer is used); when it is
            // full, waits of at most 50 ms, so that stopFlood is seen.
            ssize_t sent;
            while ((sent = ::send(fd, packet, sizeof packet, MSG_NOSIGNAL | MSG_DONTWAIT)) < 0 &&
                   (errno == EAGAIN || errno == EWOULDBLOCK) && !floodStop_) {
                pollfd p = {fd, POLLOUT, 0};
                ::poll(&p, 1, 50);
            }
            if (sent != sizeof packet) {
                break;
            }
            ++floodSent_;
            if (i + 1 == packets) {
                floodDone_ = true;
            }
        }
        if (fd >= 0) {
            ::close(fd);
        }
    });
}

void SpacenavDaemon::stopFlood() {
    floodStop_ = true;
    if (flood_.joinable()) {
        flood_.join();
    }
}

long SpacenavDaemon::unread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    int queued = 0;
    return client_ >= 0 && ::ioctl(client_, TIOCOUTQ, &queued) == 0 ? queued : -1;
}

bool SpacenavDaemon::answerGreetingNow() {
    const unsigned char answer[4] = {1, 0x55, 0xaa, 0x7f};
    return raw(answer, sizeof answer);
}

void SpacenavDaemon::setDevice(bool present) {
    std::lock_guard<std::mutex> lock(mutex_);
    hasDevice_ = present;
}

int SpacenavDaemon::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void SpacenavDaemon::answerGreetings(bool answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answer_ = answer;
}

void SpacenavDaemon::dropClient() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (client_ >= 0) {
        // Shut down first: the serving thread's poll holds the socket open past a close.
        ::shutdown(client_, SHUT_RDWR);
        ::close(client_);
        client_ = -1;
    }
}

void SpacenavDaemon::stop() {
    stopFlood();
    serving_.stop();
    dropClient();
    if (listening_ >= 0) {
        ::close(listening_);
        listening_ = -1;
        ::unlink(path_.c_str());
    }
}

bool defaultSpacenavSocketPresent() {
    struct stat st;
    return lstat("/var/run/spnav.sock", &st) == 0;
}

} // namespace tolvane::test
