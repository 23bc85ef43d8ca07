// SPDX-License-Identifier: Apache-2.0
// Must not build: a project that links only the kinematics sees nothing else of the tree, so this
// include of the viewer's scene record is not found (the subproject check builds it to see so).
#include "app/scene_state.hpp"

int main() {
    return 0;
}
