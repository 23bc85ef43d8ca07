// SPDX-License-Identifier: Apache-2.0
// Entry point of the Tolvane viewer.
#include "app/viewer.hpp"

int main(int argc, char** argv) {
    return tolvane::runViewer(argc, argv);
}
