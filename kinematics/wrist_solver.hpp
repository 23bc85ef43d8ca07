// SPDX-License-Identifier: Apache-2.0
// Closed-form wrist step: E2, W1, W2 from the hand orientation or the arm's stylus rotation.
#pragma once

namespace tolvane {

// Sets E2, W1, W2 of arm 1 or 2, its hand goal matrix and handDirectionTip (arm base frame, cm);
// a hand orientation that is not finite leaves them as they are.
void solveWrist(int arm);

} // namespace tolvane
