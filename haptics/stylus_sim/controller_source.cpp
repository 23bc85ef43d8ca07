// SPDX-License-Identifier: Apache-2.0
// Game controllers and joysticks through SDL2 as stylus sources, with hot-plug.
#include "haptics/stylus_sim/controller_source.hpp"

#include <SDL2/SDL.h>

#include <cstring>
#include <memory>
#include <vector>

#include "haptics/stylus_sim/rate_control.hpp"
#include "haptics/stylus_sim/simulation.hpp"

namespace tolvane::devsim {

namespace {

constexpr double kFullAxis = 32767.0; // SDL's full deflection

// One stylus driven by a controller, and the controller it has now (none while pulled out).
struct Slot {
    SDL_Joystick* joystick = nullptr;
    SDL_GameController* controller = nullptr; // set when SDL knows the device as one
    SDL_JoystickID id = -1;
    SDL_JoystickGUID guid{};
    StepClock clock;
    bool filledSincePoll = true; // so that the first fill polls
};

Demand readController(SDL_GameController* c) {
    auto axis = [c](SDL_GameControllerAxis a) {
        return deflection(SDL_GameControllerGetAxis(c, a), kFullAxis);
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
        return i < axes ? deflection(SDL_JoystickGetAxis(j, i), kFullAxis) : 0.0;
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

// Opens the device at SDL's `index` into `s`, as a game controller where SDL knows it as one;
// false when it cannot be opened.
bool openSlot(Slot& s, int index) {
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

void closeSlot(Slot& s) {
    if (s.controller != nullptr) {
        SDL_GameControllerClose(s.controller);
    } else if (s.joystick != nullptr) {
        SDL_JoystickClose(s.joystick);
    }
    s.controller = nullptr;
    s.joystick = nullptr;
    s.id = -1;
}

// SDL's joystick and game-controller subsystems, started for the controller sources and quit
// with the last of them.
class JoystickSubsystems {
  public:
    JoystickSubsystems() = default;
    JoystickSubsystems(const JoystickSubsystems&) = delete;
    JoystickSubsystems& operator=(const JoystickSubsystems&) = delete;
    ~JoystickSubsystems() {
        if (started_) {
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
        }
    }

    // False with SDL's reason in `error`.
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

  private:
    bool started_ = false;
};

// The styluses' slots and what plugging a device in or pulling it out does to them.
class SlotTable {
  public:
    SlotTable() = default;
    SlotTable(const SlotTable&) = delete;
    SlotTable& operator=(const SlotTable&) = delete;
    ~SlotTable() {
        for (Slot& s : slots_) {
            closeSlot(s);
        }
    }

    // A new slot on the device at `index`; false when it cannot be opened.
    bool add(int index) {
        Slot s;
        if (!openSlot(s, index)) {
            return false;
        }
        slots_.push_back(s);
        return true;
    }

    Slot& operator[](size_t slot) { return slots_[slot]; }
    std::vector<Slot>& all() { return slots_; }

    // The device at `index` was plugged in: it takes the first slot that has lost its own (the
    // same device by preference), unless it drives one already.
    void plugged(int index) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
        const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(index);
        Slot* empty = nullptr;
        for (Slot& s : slots_) {
            if (s.joystick != nullptr && s.id == id) {
                return;
            }
            const bool same = std::memcmp(&s.guid, &guid, sizeof guid) == 0;
            if (s.joystick == nullptr && (empty == nullptr || same)) {
                empty = &s;
            }
        }
        if (empty != nullptr) {
            openSlot(*empty, index);
        }
    }

    // The device `id` was pulled out: its slot holds its stylus until a device comes back.
    void pulledOut(SDL_JoystickID id) {
        for (Slot& s : slots_) {
            if (s.joystick != nullptr && s.id == id) {
                closeSlot(s);
            }
        }
    }

  private:
    std::vector<Slot> slots_;
};

// What the controller sources share: SDL, the slots, and SDL's poll once a frame.
struct Hub {
    JoystickSubsystems sdl; // declared first, so that it quits after the slots have closed
    SlotTable slots;

    // Takes in SDL's device changes and the devices' current state.
    void poll() {
        SDL_JoystickUpdate();
        SDL_Event events[16];
        int n;
        while ((n = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_JOYDEVICEADDED,
                                   SDL_JOYDEVICEREMOVED)) > 0) {
            for (int i = 0; i < n; ++i) {
                if (events[i].type == SDL_JOYDEVICEADDED) {
                    slots.plugged(events[i].jdevice.which);
                } else {
                    slots.pulledOut(events[i].jdevice.which);
                }
            }
        }
    }

    // Polls when stylus `slot` comes round again, which is once a frame.
    void pollOncePerFrame(size_t slot) {
        if (slots[slot].filledSincePoll) {
            poll();
            for (Slot& other : slots.all()) {
                other.filledSincePoll = false;
            }
        }
        slots[slot].filledSincePoll = true;
    }
};

class ControllerSource : public StylusSource {
  public:
    ControllerSource(std::shared_ptr<Hub> hub, size_t slot) : hub_(std::move(hub)), slot_(slot) {}

    // Moves the stylus by what its device asks for since the previous frame.
    void fill(const double workspace[6], StylusPose& pose) override {
        hub_->pollOncePerFrame(slot_);
        Slot& s = hub_->slots[slot_];
        const double dt = s.clock.step();
        if (s.joystick == nullptr) {
            pose.button1 = pose.button2 = false;
            return;
        }
        const Demand d =
            s.controller != nullptr ? readController(s.controller) : readJoystick(s.joystick);
        applyDemand(d, dt, workspace, pose);
    }

    bool connected() const override { return hub_->slots[slot_].joystick != nullptr; }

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
    if (!hub->sdl.start(error)) {
        return -1;
    }
    int attached = 0;
    const int connected = SDL_NumJoysticks();
    for (int index = 0; index < connected && attached < count; ++index) {
        if (hub->slots.add(index)) {
            attachDevice(names[attached]).source =
                std::make_unique<ControllerSource>(hub, size_t(attached));
            ++attached;
        }
    }
    hub->poll(); // the queued notices of the devices just opened
    return attached;
}

} // namespace tolvane::devsim
