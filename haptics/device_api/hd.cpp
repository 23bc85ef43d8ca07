// Device library over the attached devices.
#include "haptics/device_api/hd.hpp"

#include "haptics/device_api/device_state.hpp"

namespace tolvane {

using namespace devlib;

HdHandle hdInitDevice(const char* name) {
    Library& lib = library();
    if (recording()) {
        record(std::string("hdInitDevice(") + name + ")");
    }
    Device* d = findDevice(name);
    if (d == nullptr || !d->plugged) {
        lib.lastError = {HD_DEVICE_NOT_FOUND, HD_INVALID_HANDLE, "no such device"};
        return HD_INVALID_HANDLE;
    }
    if (d->open) {
        lib.lastError = {HD_DEVICE_IN_USE, d->handle, "device already open"};
        return HD_INVALID_HANDLE;
    }
    d->handle = ++lib.nextHandle;
    if (d->failCode != 0) {
        lib.lastError = {d->failCode, d->handle, "device failed to start"};
        return d->handle;
    }
    d->open = true;
    return d->handle;
}

HdError hdGetError() {
    Library& lib = library();
    if (recording()) {
        record("hdGetError");
    }
    const HdError e = lib.lastError;
    lib.lastError = HdError{};
    return e;
}

void hdDisableDevice(HdHandle handle) {
    if (recording()) {
        record("hdDisableDevice(" + std::to_string(handle) + ")");
    }
    Device* d = deviceByHandle(handle);
    if (d == nullptr) {
        library().lastError = {HD_BAD_HANDLE, handle, "no open device with that handle"};
        return;
    }
    d->open = false;
    d->handle = HD_INVALID_HANDLE;
}

} // namespace tolvane
