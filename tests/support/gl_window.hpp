// SPDX-License-Identifier: Apache-2.0
// A real GLUT window on the (virtual) X display for tests that need a GL context.
#pragma once

#include <gtest/gtest.h>

namespace tolvane::test {

// Opens one 800 x 600 double-buffered window (once per process) and makes its context current.
void openTestWindow();

// Restores the scene record, the kinematics working record and the GL matrices between cases.
class SceneTest : public ::testing::Test {
  protected:
    void SetUp() override;
    // Finishes the case's GL work, so no queued rendering is left for process shutdown.
    void TearDown() override;
};

// Reads the current GL matrix `which` (e.g. GL_MODELVIEW_MATRIX) in GL element order.
void readGlMatrix(unsigned which, float out[16]);

} // namespace tolvane::test
