// SPDX-License-Identifier: Apache-2.0
// A 3-D mouse through spacenavd as a stylus source, with loss and return of the device and of
// the daemon, and a bounded read each frame.
#include "haptics/stylus_sim/spacemouse_source.hpp"

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "haptics/stylus_sim/rate_control.hpp"
#include "haptics/stylus_sim/simulation.hpp"
#include "haptics/stylus_sim/spacenav_link.hpp"

namespace tolvane::devsim {

namespace {

// One connection for the process, as libspnav's: one stylus at most has the 3-D mouse.
bool spacemouseTaken = false;

class SpacemouseSource : public StylusSource {
  public:
    explicit SpacemouseSource(std::vector<std::string> sockets) : sockets_(std::move(sockets)) {
        spacemouseTaken = true;
    }
    SpacemouseSource(const SpacemouseSource&) = delete;
    SpacemouseSource& operator=(const SpacemouseSource&) = delete;
    ~SpacemouseSource() override { spacemouseTaken = false; }

    // Opens the first socket that takes the connection; false with "SOCKET (REASON)" for each
    // socket tried, joined by " or ", in `reasons`.
    bool connect(std::string& reasons) {
        reasons.clear();
        for (const std::string& path : sockets_) {
            std::string reason;
            if (link_.open(path, reason)) {
                socket_ = path;
                return true;
            }
            reasons += (reasons.empty() ? "" : " or ") + path + " (" + reason + ")";
        }
        return false;
    }

    // What the daemon answered at start-up.
    enum class Answer { Device, NoDevice, Lost, NotYet };

    // Waits up to `seconds` for the daemon's answers to the greeting and the device query.
    Answer answerWithin(double seconds) {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (link_.state() != SpacenavLink::State::Ready) {
            const double left = std::chrono::duration<double>(end - Clock::now()).count();
            pollfd p = {link_.fd(), POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, int(left * 1000) + 1) == 0) {
                return Answer::NotYet;
            }
            take();
            if (link_.state() == SpacenavLink::State::Closed) {
                return Answer::Lost;
            }
        }
        return devicePresent_ ? Answer::Device : Answer::NoDevice;
    }

    const std::string& socket() const { return socket_; }

    void fill(const double workspace[6], StylusPose& pose) override {
        if (link_.state() == SpacenavLink::State::Closed) {
            reconnectWhenDue();
        }
        take();
        const double dt = clock_.step();
        if (link_.state() != SpacenavLink::State::Ready || !devicePresent_) {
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

    bool connected() const override {
        return link_.state() == SpacenavLink::State::Ready && devicePresent_;
    }

  private:
    // One bounded read of the socket, its events taken in order.
    void take() {
        if (link_.state() == SpacenavLink::State::Closed) {
            return;
        }
        link_.read(read_);
        if (read_.answered) {
            devicePresent_ = read_.device;
        }
        for (size_t i = 0; i < read_.count; ++i) {
            const SpacenavEvent& e = read_.events[i];
            switch (e.kind) {
            case SpacenavEvent::Kind::Motion:
                if (!stale_) {
                    for (int a = 0; a < 6; ++a) {
                        motion_[a] = e.axes[a];
                    }
                }
                break;
            case SpacenavEvent::Kind::Button:
                if (e.button == 0 || e.button == 1) {
                    buttons_[e.button] = e.pressed;
                }
                break;
            case SpacenavEvent::Kind::DeviceAdded:
                devicePresent_ = true;
                break;
            case SpacenavEvent::Kind::DeviceRemoved:
                removed();
                break;
            }
        }
        // A socket this full: the daemon may have dropped events, a zero motion among them, so
        // the motion ends and what waits behind is as old; motion counts again once a read finds
        // the socket no longer full.
        if (read_.full) {
            stale_ = true;
            for (double& m : motion_) {
                m = 0;
            }
        } else {
            stale_ = false;
        }
        if (read_.lost || (read_.answered && !read_.device)) {
            removed();
        }
        if (read_.lost) {
            lastTry_ = clockSeconds();
        }
    }

    // The device is gone: the stylus holds, and nothing it asked for before carries over.
    void removed() {
        devicePresent_ = false;
        stale_ = false;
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
        connect(ignored);
    }

    std::vector<std::string> sockets_;
    std::string socket_; // the one connected to last
    SpacenavLink link_;
    SpacenavRead read_;
    StepClock clock_;
    bool devicePresent_ = false; // the daemon said it has a device, and it was not removed since
    bool stale_ = false;         // motion events wait behind a full socket
    double lastTry_ = 0;
    double motion_[6] = {0, 0, 0, 0, 0, 0}; // x, y, z, rx, ry, rz of the last motion event
    bool buttons_[2] = {false, false};
};

} // namespace

std::vector<std::string> spacenavSocketPaths() {
    const std::string fallback = "/var/run/spnav.sock";
    const char* path = std::getenv("SPNAV_SOCKET");
    if (path != nullptr && *path != '\0' && path != fallback) {
        return {path, fallback};
    }
    return {fallback};
}

bool attachSpacemouse(const char* name, std::string& error) {
    if (spacemouseTaken) {
        error = "the 3-D mouse drives a stylus already";
        return false;
    }
    auto source = std::make_unique<SpacemouseSource>(spacenavSocketPaths());
    std::string reasons;
    if (!source->connect(reasons)) {
        error = "no 3-D mouse daemon at " + reasons;
        return false;
    }
    switch (source->answerWithin(kSpacemouseStartSeconds)) {
    case SpacemouseSource::Answer::NoDevice:
        error = "no 3-D mouse at " + source->socket() + " (spacenavd runs, no device)";
        return false;
    case SpacemouseSource::Answer::Lost:
        error = "no 3-D mouse daemon at " + source->socket() + " (it closed the connection)";
        return false;
    case SpacemouseSource::Answer::Device:
    case SpacemouseSource::Answer::NotYet:
        break;
    }
    attachDevice(name).source = std::move(source);
    return true;
}

} // namespace tolvane::devsim
