// SPDX-License-Identifier: Apache-2.0
// Entry point of the Tolvane viewer.
#include "app/viewer.hpp"

int main(int argc, char** argv) {
    tolvane::prepareProcess();
    return tolvane::runViewer(argc, argv);
}
