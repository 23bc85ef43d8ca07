// SPDX-License-Identifier: Apache-2.0
// Demonstration viewer with simulated styluses: before the viewer starts, "Default PHANToM"
// and "PHANToM2" are attached with a stylus source each, and everything else is the ordinary
// viewer. The default source moves both styluses along fixed smooth paths inside their
// workspaces, pressing their buttons now and then; live game controllers and joysticks, a 3-D
// mouse through spacenavd, or a recorded session, can take its place, one source or two.
// `tolvane-sim --help` lists the options (app/sim_options.hpp).
#include "app/sim_options.hpp"
#include "app/viewer.hpp"

int main(int argc, char** argv) {
    tolvane::prepareProcess();
    tolvane::SimSettings settings;
    settings.styluses = "scripted";
    const int code = tolvane::startSimRun(argc, argv, "tolvane-sim", settings);
    if (code >= 0) {
        return code;
    }
    return tolvane::runViewer(argc, argv);
}
