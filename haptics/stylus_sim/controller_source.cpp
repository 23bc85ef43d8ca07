// SPDX-License-Identifier: Apache-2.0
// Game controllers and joysticks through SDL2 as stylus sources, with hot-plug.
#include "haptics/stylus_sim/controller_source.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "haptics/stylus_sim/simulation.hpp"

namespace tolvane::devsim {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

// One stylus driven by a controller, and the controller it has now (none while pulled out).
struct Slot {
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr; // set when SDL knows the device as one
    SDL_JoystickID id = -1;
    SDL_JoystickGUID guid{};
    double lastSeconds = 0;
    bool timed = false;          // lastSeconds holds the previous frame's time
    bool filledSincePoll = true; // so that the first fill polls
};

// What a device's sticks, triggers and buttons ask for this frame, after the dead zone.
struct Demand {
    double move[3] = {0, 0, 0}; // fraction of full speed along x, y, z
    double turn[3] = {0, 0, 0}; // fraction of full turning rate about x, y, z
    bool button1 = false;
    bool button2 = false;
};

double normalised(Sint16 raw) {
    return std::max(-1.0, double(raw) / 32767.0);
}

double withDeadZone(double v) {
    const double a = std::fabs(v);
    if (a <= kDeadZone) {
        return 0.0;
    }
    return std::copysign((std::min(a, 1.0) - kDeadZone) / (1.0 - kDeadZone), v);
}

Demand readController(SDL_GameController* c) {
    auto axis = [c](SDL_GameControllerAxis a) {
        return withDeadZone(normalised(SDL_GameControllerGetAxis(c, a)));
    };
    Demand d;
    d.move[0] = axis(SDL_CONTROLLER_AXIS_LEFTX);
    d.move[1] = -axis(SDL_CONTROLLER_AXIS_LEFTY);
    d.move[2] = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT) - axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    d.turn[0] = -axis(SDL_CONTROLLER_AXIS_RIGHTY);
    d.turn[1] = axis(SDL_CONTROLLER_AXIS_RIGHTX);
    d.button1 = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_A) != 0;
    d.button2 = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_B) != 0;
    return d;
}

Demand readJoystick(SDL_Joystick* j) {
    const int axes = SDL_JoystickNumAxes(j);
    auto axis = [j, axes](int i) {
        return i < axes ? withDeadZone(normalised(SDL_JoystickGetAxis(j, i))) : 0.0;
    };
    Demand d;
    d.move[0] = axis(0);
    d.move[1] = -axis(1);
    d.move[2] = axis(2);
    for (int i = 0; i < 3; ++i) {
        d.turn[i] = axis(3 + i);
    }
    const int buttons = SDL_JoystickNumButtons(j);
    d.button1 = buttons > 0 && SDL_JoystickGetButton(j, 0) != 0;
    d.button2 = buttons > 1 && SDL_JoystickGetButton(j, 1) != 0;
    return d;
}

// r = turn(axis w / |w|, angle |w|) r, in OpenGL element order, then re-orthonormalised so that
// rounding never lets it drift from a rotation.
void turnAboutFixedAxes(const double w[3], double r[16]) {
    const double angle = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    if (angle == 0.0) {
        return;
    }
    const double x = w[0] / angle, y = w[1] / angle, z = w[2] / angle;
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    const double q[3][3] = {{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
                            {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
                            {t * x * z - s * y, t * y * z + s * x, t * z * z + c}};
    double out[3][3];
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            out[row][col] =
                q[row][0] * r[4 * col] + q[row][1] * r[4 * col + 1] + q[row][2] * r[4 * col + 2];
        }
    }
    // Gram-Schmidt on the columns.
    for (int col = 0; col < 3; ++col) {
        for (int prev = 0; prev < col; ++prev) {
            double dot = 0;
            for (int row = 0; row < 3; ++row) {
                dot += out[row][col] * out[row][prev];
            }
            for (int row = 0; row < 3; ++row) {
                out[row][col] -= dot * out[row][prev];
            }
        }
        const double len = std::sqrt(out[0][col] * out[0][col] + out[1][col] * out[1][col] +
                                     out[2][col] * out[2][col]);
        for (int row = 0; row < 3; ++row) {
            out[row][col] /= len;
        }
    }
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            r[4 * col + row] = out[row][col];
        }
    }
}

// The process's SDL joystick subsystems and the styluses they drive; alive while any controller
// source is.
class Hub {
  public:
    bool start(std::string& error) {
        if (!startControllerInput(error)) {
            return false;
        }
        started_ = true;
        // Only plugging in and pulling out arrive as events; the rest is read as state.
        const Uint32 ignored[] = {SDL_JOYAXISMOTION,
                                  SDL_JOYBALLMOTION,
                                  SDL_JOYHATMOTION,
                                  SDL_JOYBUTTONDOWN,
                                  SDL_JOYBUTTONUP,
                                  SDL_JOYBATTERYUPDATED,
                                  SDL_CONTROLLERAXISMOTION,
                                  SDL_CONTROLLERBUTTONDOWN,
                                  SDL_CONTROLLERBUTTONUP,
                                  SDL_CONTROLLERDEVICEADDED,
                                  SDL_CONTROLLERDEVICEREMOVED,
                                  SDL_CONTROLLERDEVICEREMAPPED,
                                  SDL_CONTROLLERTOUCHPADDOWN,
                                  SDL_CONTROLLERTOUCHPADMOTION,
                                  SDL_CONTROLLERTOUCHPADUP,
                                  SDL_CONTROLLERSENSORUPDATE};
        for (Uint32 type : ignored) {
            SDL_EventState(type, SDL_IGNORE);
        }
        return true;
    }

    ~Hub() {
        for (Slot& s : slots_) {
            close(s);
        }
        if (started_) {
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        }
    }

    // A new stylus on the device at `index`; false when it cannot be opened.
    bool addSlot(int index) {
        Slot s;
        if (!open(s, index)) {
            return false;
        }
        slots_.push_back(s);
        return true;
    }

    // Takes in SDL's device changes and the devices' current state.
    void poll() {
        SDL_JoystickUpdate();
        SDL_Event events[16];
        int n;
        while ((n = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_JOYDEVICEADDED,
                                   SDL_JOYDEVICEREMOVED)) > 0) {
            for (int i = 0; i < n; ++i) {
                if (events[i].type == SDL_JOYDEVICEADDED) {
                    plugged(events[i].jdevice.which);
                } else {
                    pulledOut(events[i].jdevice.which);
                }
            }
        }
    }

    // Moves stylus `slot` by what its device asks for since the previous frame.
    void fill(size_t slot, const double workspace[6], StylusPose& pose) {
        // SDL is polled once a frame: when a stylus comes round again.
        Slot& s = slots_[slot];
        if (s.filledSincePoll) {
            poll();
            for (Slot& other : slots_) {
                other.filledSincePoll = false;
            }
        }
        s.filledSincePoll = true;
        const double now = clockSeconds();
        const double dt = s.timed ? std::min(std::max(now - s.lastSeconds, 0.0), kLongestStep) : 0;
        s.lastSeconds = now;
        s.timed = true;
        if (s.joystick == nullptr) {
            pose.button1 = pose.button2 = false;
            return;
        }
        const Demand d =
            s.controller != nullptr ? readController(s.controller) : readJoystick(s.joystick);
        const double speed = 0.5 * (workspace[3] - workspace[0]);
        for (int i = 0; i < 3; ++i) {
            const double p = pose.position[i] + d.move[i] * speed * dt;
            pose.position[i] = std::min(std::max(p, workspace[i]), workspace[3 + i]);
        }
        const double step = kTurnRate * kDegreesToRadians * dt;
        const double w[3] = {d.turn[0] * step, d.turn[1] * step, d.turn[2] * step};
        turnAboutFixedAxes(w, pose.rotation);
        pose.button1 = d.button1;
        pose.button2 = d.button2;
    }

  private:
    static bool open(Slot& s, int index) {
        if (SDL_IsGameController(index)) {
            s.controller = SDL_GameControllerOpen(index);
        }
        s.joystick = s.controller != nullptr ? SDL_GameControllerGetJoystick(s.controller)
                                             : SDL_JoystickOpen(index);
        if (s.joystick == nullptr) {
            return false;
        }
        s.id = SDL_JoystickInstanceID(s.joystick);
        s.guid = SDL_JoystickGetGUID(s.joystick);
        return true;
    }

    static void close(Slot& s) {
        if (s.controller != nullptr) {
            SDL_GameControllerClose(s.controller);
        } else if (s.joystick != nullptr) {
            SDL_JoystickClose(s.joystick);
        }
        s.controller = nullptr;
        s.joystick = nullptr;
        s.id = -1;
    }

    void plugged(int index) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        Slot* empty = nullptr;
        const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(index);
        for (Slot& s : slots_) {
            if (s.joystick != nullptr && s.id == id) {
                return; // already driving a stylus
            }
            const bool same = std::memcmp(&s.guid, &guid, sizeof guid) == 0;
            if (s.joystick == nullptr && (empty == nullptr || same)) {
                empty = &s;
            }
        }
        if (empty != nullptr) {
            open(*empty, index);
        }
    }

    void pulledOut(SDL_JoystickID id) {
        for (Slot& s : slots_) {
            if (s.joystick != nullptr && s.id == id) {
                close(s);
            }
        }
    }

    bool started_ = false;
    std::vector<Slot> slots_;
};

class ControllerSource : public StylusSource {
  public:
    ControllerSource(std::shared_ptr<Hub> hub, size_t slot) : hub_(std::move(hub)), slot_(slot) {}
    void fill(const double workspace[6], StylusPose& pose) override {
        hub_->fill(slot_, workspace, pose);
    }

  private:
    std::shared_ptr<Hub> hub_;
    size_t slot_;
};

} // namespace

bool startControllerInput(std::string& error) {
    // SDL must not take over the process's signals: Ctrl-C and kill keep their meaning.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // With udev, every SDL_JoystickUpdate polls udev's socket for plugged devices; SDL's own
    // watch on /dev/input notices them as well without that system call in every frame.
    SDL_SetHint("SDL_JOYSTICK_DISABLE_UDEV", "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

int attachControllers(const char* const names[], int count, std::string& error) {
    auto hub = std::make_shared<Hub>();
    if (!hub->start(error)) {
        return -1;
    }
    int attached = 0;
    const int connected = SDL_NumJoysticks();
    for (int index = 0; index < connected && attached < count; ++index) {
        if (hub->addSlot(index)) {
            attachDevice(names[attached]);
            setStylusSource(names[attached],
                            std::make_unique<ControllerSource>(hub, size_t(attached)));
            ++attached;
        }
    }
    hub->poll(); // the queued notices of the devices just opened
    return attached;
}

} // namespace tolvane::devsim
