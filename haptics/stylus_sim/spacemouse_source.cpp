// SPDX-License-Identifier: Apache-2.0
// A 3-D mouse through spacenavd and libspnav as a stylus source, with loss and return of the
// device and of the daemon.
#include "haptics/stylus_sim/spacemouse_source.hpp"

#include <signal.h>
#include <spnav.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "haptics/stylus_sim/rate_control.hpp"
#include "haptics/stylus_sim/simulation.hpp"

namespace tolvane::devsim {

namespace {

// libspnav holds one connection for the whole process, so one stylus at most has the 3-D mouse.
bool spacemouseTaken = false;

// spnav_open with SIGPIPE held back: libspnav writes its greeting with write(), and a daemon
// that closes at once must not end the process. False with errno's reason in `error`.
bool openConnection(std::string& error) {
    sigset_t pipe, previous, pending;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &previous);
    sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    errno = 0;
    const bool open = spnav_open() == 0;
    const int reason = errno;
    sigpending(&pending);
    if (!pendingBefore && sigismember(&pending, SIGPIPE) == 1) {
        const timespec none = {0, 0};
        sigtimedwait(&pipe, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!open) {
        error = "no 3-D mouse daemon at " + spacenavSockets();
        if (reason != 0) {
            error += std::string(" (") + std::strerror(reason) + ")";
        }
    }
    return open;
}

// libspnav's event packets on the socket: eight 32-bit numbers each.
constexpr size_t kPacketBytes = 32;
// Packets looked at in one peek; more waiting are taken by a further peek.
constexpr size_t kPeekPackets = 8;

// What the socket holds now, asked in one call without waiting and without taking anything: how
// many whole event packets wait, and whether the daemon's end has closed (libspnav reads the end
// of the stream as no event and keeps the socket). What the daemon sent before it went is seen
// first, its close at the next look.
struct Readiness {
    size_t packets = 0;
    bool lost = false;
};

Readiness readiness(int fd) {
    char peeked[kPacketBytes * kPeekPackets];
    Readiness r;
    const ssize_t n = ::recv(fd, peeked, sizeof peeked, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
        r.packets = size_t(n) / kPacketBytes;
    } else if (n == 0) {
        r.lost = true;
    } else {
        r.lost = errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ENOMEM;
    }
    return r;
}

class SpacemouseSource : public StylusSource {
  public:
    SpacemouseSource() { spacemouseTaken = true; }
    SpacemouseSource(const SpacemouseSource&) = delete;
    SpacemouseSource& operator=(const SpacemouseSource&) = delete;
    ~SpacemouseSource() override {
        if (connected_) {
            spnav_close();
        }
        spacemouseTaken = false;
    }

    void fill(const double workspace[6], StylusPose& pose) override {
        const double dt = clock_.step();
        if (!connected_) {
            reconnectWhenDue();
        }
        if (connected_) {
            takeEvents();
        }
        if (!connected_ || !devicePresent_) {
            pose.button1 = pose.button2 = false;
            return;
        }
        Demand d;
        for (int i = 0; i < 3; ++i) {
            d.move[i] = deflection(motion_[i], kSpacemouseFullDeflection);
            d.turn[i] = deflection(motion_[3 + i], kSpacemouseFullDeflection);
        }
        d.button1 = buttons_[0];
        d.button2 = buttons_[1];
        applyDemand(d, dt, workspace, pose);
    }

    bool connected() const override { return connected_ && devicePresent_; }

  private:
    // Takes every whole packet waiting, one spnav_poll_event each, so that an empty socket is not
    // asked again; a partly written packet waits for the next frame.
    void takeEvents() {
        Readiness r = readiness(spnav_fd());
        while (r.packets > 0) {
            for (size_t i = 0; i < r.packets; ++i) {
                spnav_event e;
                if (spnav_poll_event(&e) != 0) {
                    takeEvent(e);
                }
            }
            r = r.packets == kPeekPackets ? readiness(spnav_fd()) : Readiness{};
        }
        if (r.lost) {
            spnav_close();
            connected_ = false;
            lastTry_ = clockSeconds();
            removed();
        }
    }

    void takeEvent(const spnav_event& e) {
        if (e.type == SPNAV_EVENT_MOTION) {
            const int values[6] = {e.motion.x,  e.motion.y,  e.motion.z,
                                   e.motion.rx, e.motion.ry, e.motion.rz};
            for (int i = 0; i < 6; ++i) {
                motion_[i] = values[i];
            }
        } else if (e.type == SPNAV_EVENT_BUTTON && e.button.bnum >= 0 && e.button.bnum < 2) {
            buttons_[e.button.bnum] = e.button.press != 0;
        } else if (e.type == SPNAV_EVENT_DEV && e.dev.op == SPNAV_DEV_RM) {
            removed();
        } else if (e.type == SPNAV_EVENT_DEV && e.dev.op == SPNAV_DEV_ADD) {
            devicePresent_ = true;
        }
    }

    // The device is gone: the stylus holds, and nothing it asked for before carries over.
    void removed() {
        devicePresent_ = false;
        for (double& m : motion_) {
            m = 0;
        }
        buttons_[0] = buttons_[1] = false;
    }

    void reconnectWhenDue() {
        const double now = clockSeconds();
        if (now - lastTry_ < kSpacemouseRetrySeconds) {
            return;
        }
        lastTry_ = now;
        std::string ignored;
        connected_ = openConnection(ignored);
        devicePresent_ = connected_;
    }

    StepClock clock_;
    bool connected_ = true; // attachSpacemouse connected before the source was made
    bool devicePresent_ = true;
    double lastTry_ = 0;
    double motion_[6] = {0, 0, 0, 0, 0, 0}; // x, y, z, rx, ry, rz of the last motion event
    bool buttons_[2] = {false, false};
};

} // namespace

std::string spacenavSockets() {
    const std::string fallback = "/var/run/spnav.sock";
    const char* path = std::getenv("SPNAV_SOCKET");
    return path != nullptr && *path != '\0' && path != fallback ? path + (" or " + fallback)
                                                                : fallback;
}

bool attachSpacemouse(const char* name, std::string& error) {
    if (spacemouseTaken) {
        error = "the 3-D mouse drives a stylus already";
        return false;
    }
    if (!openConnection(error)) {
        return false;
    }
    attachDevice(name).source = std::make_unique<SpacemouseSource>();
    return true;
}

} // namespace tolvane::devsim
