// SPDX-License-Identifier: Apache-2.0
// Entry point of Tolvane Studio: the viewer's scene and solver with panels, labels and a camera
// of today, and tolvane-sim's options (`tolvane-studio --help`); without --styluses no stylus is
// attached.
#include "app/exit_path.hpp"
#include "app/sim_options.hpp"
#include "studio/studio_window.hpp"

int main(int argc, char** argv) {
    tolvane::prepareProcess();
    tolvane::SimSettings settings; // no stylus source unless named
    const int code = tolvane::startSimRun(argc, argv, "tolvane-studio", settings);
    if (code >= 0) {
        return code;
    }
    return tolvane::studio::runStudio(argc, argv, settings.limits.seconds, settings.outputs);
}
