// SPDX-License-Identifier: Apache-2.0
// Where a device's stylus comes from: at every hlBeginFrame on the device, its source fills the
// stylus point, rotation and buttons. Sources are set up by the stylus simulation layer
// (simulation.hpp); a device without a source keeps whatever was last set.
#pragma once

namespace tolvane {

// One stylus reading in the device's physical workspace.
struct StylusPose {
    double position[3] = {0, 0, 0}; // stylus point, millimetres, physical workspace frame
    // Rotation of the stylus, OpenGL element order (row r, column c at 4c + r); only the upper
    // 3 x 3 block is used.
    double rotation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool button1 = false; // held
    bool button2 = false; // held
};

// A source of stylus readings for one device.
class StylusSource {
  public:
    virtual ~StylusSource() = default;
    // Called at each hlBeginFrame on the device. `pose` holds the previous reading on entry;
    // `workspace` is the device's physical workspace (low corner x, y, z, then high corner x,
    // y, z, millimetres). A changed button raises its press or release event.
    virtual void fill(const double workspace[6], StylusPose& pose) = 0;
    // Whether what drives the stylus is there now: false while a controller is pulled out or a
    // 3-D mouse or its daemon is gone (the stylus then holds).
    virtual bool connected() const { return true; }
};

} // namespace tolvane
