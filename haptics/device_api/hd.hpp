// SPDX-License-Identifier: Apache-2.0
// Device library: opens and releases haptic stylus devices by name and reports the last error.
// Devices are attached by the stylus simulation layer (simulation.hpp); a name with no attached
// (or a pulled-out) device fails.
#pragma once

#include <cstdint>

namespace tolvane {

// 32-bit handle of an opened device; HD_INVALID_HANDLE (all bits set) names no device.
using HdHandle = std::uint32_t;
inline constexpr HdHandle HD_INVALID_HANDLE = 0xFFFFFFFFu;

// Error codes of HdError::errorCode; 0 means no error.
inline constexpr int HD_SUCCESS = 0;
inline constexpr int HD_DEVICE_NOT_FOUND = 0x0101; // no device attached under that name
inline constexpr int HD_DEVICE_FAULT = 0x0102;     // the device is there but failed to start
inline constexpr int HD_DEVICE_IN_USE = 0x0103;    // the device is already open
inline constexpr int HD_BAD_HANDLE = 0x0104;       // the handle names no open device

// The last error: the code first (0 when none), then the handle it concerns and a short text.
struct HdError {
    int errorCode = HD_SUCCESS;
    HdHandle handle = HD_INVALID_HANDLE;
    const char* message = "";
};

// Opens the device called `name`; its handle, or HD_INVALID_HANDLE with the error set.
HdHandle hdInitDevice(const char* name);
// The last error since the previous call (which it then clears); errorCode 0 when none.
HdError hdGetError();
// Releases an open device; a handle that names no open device sets HD_BAD_HANDLE.
void hdDisableDevice(HdHandle handle);

} // namespace tolvane
