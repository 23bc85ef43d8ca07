// SPDX-License-Identifier: Apache-2.0
// The studio's frame on a real GL context: the panels' text drawn from the font atlas at its
// nearest texel is the picture linear filtering gives.
#include "studio/studio_frame.hpp"

#include <GL/glut.h>
#include <backends/imgui_impl_glut.h>
#include <backends/imgui_impl_opengl2.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "studio/studio_state.hpp"
#include "tests/support/gl_window.hpp"

using namespace tolvane;

namespace {

constexpr int kWidth = 800, kHeight = 600; // the test window

class StudioFrameTest : public test::SceneTest {
  protected:
    void SetUp() override {
        test::SceneTest::SetUp();
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::StyleColorsDark();
        ImGui_ImplGLUT_Init();
        ImGui_ImplOpenGL2_Init();
        ImGui_ImplGLUT_ReshapeFunc(kWidth, kHeight);
        studio::fitView(kWidth, kHeight);
        studio = std::make_unique<studio::Studio>(scene);
    }
    void TearDown() override {
        studio.reset();
        ImGui_ImplOpenGL2_Shutdown();
        ImGui_ImplGLUT_Shutdown();
        ImGui::DestroyContext();
        test::SceneTest::TearDown();
    }
    std::unique_ptr<studio::Studio> studio;
};

GLuint atlasTexture() {
    return GLuint(reinterpret_cast<intptr_t>(ImGui::GetIO().Fonts->TexID));
}

GLint atlasFilter() {
    glBindTexture(GL_TEXTURE_2D, atlasTexture());
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    glBindTexture(GL_TEXTURE_2D, 0);
    return filter;
}

// The last frame's ImGui drawing alone, on black, with the atlas filtered by `filter`.
std::vector<unsigned char> panelsDrawnWith(GLint filter) {
    glBindTexture(GL_TEXTURE_2D, atlasTexture());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

TEST_F(StudioFrameTest, TheFontAtlasAtItsNearestTexelGivesTheLinearPicture) {
    for (int i = 0; i < 3; ++i) { // the overlay, sized to its text, shows from the second frame
        studio::studioDisplay(*studio);
    }
    ASSERT_EQ(atlasFilter(), GL_NEAREST);
    ASSERT_GT(ImGui::GetDrawData()->TotalVtxCount, 1000);

    const std::vector<unsigned char> nearest = panelsDrawnWith(GL_NEAREST);
    const std::vector<unsigned char> linear = panelsDrawnWith(GL_LINEAR);
    long lit = 0, differing = 0;
    for (size_t i = 0; i < nearest.size(); i += 4) {
        lit += nearest[i] + nearest[i + 1] + nearest[i + 2] > 0 ? 1 : 0;
        for (size_t c = 0; c < 3; ++c) {
            if (nearest[i + c] != linear[i + c]) {
                ++differing;
                break;
            }
        }
    }
    EXPECT_GT(lit, 10000); // the panels' frames and text are there
    EXPECT_EQ(differing, 0);

    studio::studioDisplay(*studio); // the next frame takes the atlas back to nearest
    EXPECT_EQ(atlasFilter(), GL_NEAREST);
}

// The overlay's frame time: start to start while frames follow one another (the swap and the
// work between frames in it), a frame's own start to its swap's end when the studio waited after
// it (the wait is no part of any frame).
TEST(FrameClockTest, TimesFramesFromStartToStartAndNotTheWaitsBetween) {
    using namespace std::chrono;
    const auto at = [](double ms) {
        return steady_clock::time_point{} +
               duration_cast<steady_clock::duration>(duration<double, std::milli>(ms));
    };
    const struct {
        double startMs, swapMs; // the frame's start and the end of its swap
        bool followedAtOnce;
        double shown; // what the next frame's start makes of it
    } frames[] = {
        {0, 3, true, 7.2},        // 7.2 ms to the next start, though its swap ended at 3
        {7.2, 9, true, 7.0},      //
        {14.2, 16.5, false, 2.3}, // the studio waits after it: its own 2.3 ms
        {5000, 5004, true, 8.0},  // the wait before it counts for no frame
        {5008, 5010, false, 2.0},
    };
    studio::FrameClock clock;
    double expected = 0; // nothing before the first frame
    for (const auto& f : frames) {
        clock.begin(at(f.startMs));
        EXPECT_NEAR(clock.milliseconds(), expected, 1e-6) << "at " << f.startMs << " ms";
        clock.swapped(at(f.swapMs));
        clock.setFollowedAtOnce(f.followedAtOnce);
        expected = f.shown;
    }
    clock.begin(at(9000));
    EXPECT_NEAR(clock.milliseconds(), expected, 1e-6);
}

} // namespace
