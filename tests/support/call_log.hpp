// SPDX-License-Identifier: Apache-2.0
// Checks on the device-library call log that tolvane-sim --call-log writes as the process ends.
#pragma once

#include <string>
#include <vector>

namespace tolvane::test {

// Checks that `calls` ends with the shutdown of the two devices that start-up opened: the
// handles and contexts are those of the start-up's hlCreateContext and the hlMakeCurrent after
// it; and that no device was disabled anywhere else.
void expectShutdownOnceAtTheEnd(const std::vector<std::string>& calls);

} // namespace tolvane::test
