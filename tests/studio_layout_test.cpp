// SPDX-License-Identifier: Apache-2.0
// The studio's layout as pure functions: where the window goes on a screen's work area, what
// the panels leave to the 3-D view, the UI scale, how the view's labels are moved apart, and
// which points get a label, the axis triad, and the reach slice's default plane as the start
// view sees it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/scene_state.hpp"
#include "studio/label_placement.hpp"
#include "studio/reach_view.hpp"
#include "studio/scene_labels.hpp"
#include "studio/studio_camera.hpp"
#include "studio/studio_layout.hpp"

using namespace tolvane;
using namespace tolvane::studio;

namespace {

// The whole frame of a window placed at `p` with `frame` around it.
ScreenBox frameOf(const ScreenBox& p, const FrameExtents& f) {
    return ScreenBox{p.x, p.y, p.w + f.left + f.right, p.h + f.top + f.bottom};
}

bool within(const ScreenBox& inner, const ScreenBox& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

} // namespace

TEST(WindowPlacement, TheWholeFrameFitsTheWorkArea) {
    const FrameExtents openbox{1, 1, 22, 5};
    const struct {
        ScreenBox work;
        int x, y, w, h;
    } cases[] = {
        {{0, 0, 1366, 768}, 120, 80, 1680, 800}, // a laptop: smaller both ways
        {{0, 0, 1280, 720}, 120, 80, 1680, 800},
        {{0, 30, 1366, 738}, 120, 80, 1680, 800},  // a panel along the top
        {{70, 0, 1850, 1080}, 120, 80, 1680, 800}, // a dock on the left: fits, kept
        {{0, 0, 800, 600}, 120, 80, 1680, 800},
        {{0, 0, 2800, 1200}, 120, 80, 1680, 800}, // room to spare: as asked
    };
    for (const auto& c : cases) {
        const ScreenBox p = placeWindow(c.work, openbox, c.x, c.y, c.w, c.h);
        EXPECT_TRUE(within(frameOf(p, openbox), c.work))
            << c.work.w << " x " << c.work.h << " at " << c.work.x << ", " << c.work.y << ": "
            << p.w << " x " << p.h << " at " << p.x << ", " << p.y;
        // As large as it may be, up to what was asked.
        EXPECT_EQ(p.w, std::min(c.w, c.work.w - 2));
        EXPECT_EQ(p.h, std::min(c.h, c.work.h - 27));
    }
    // Where it fits as asked, the window keeps its place and size.
    const ScreenBox kept = placeWindow({0, 0, 2800, 1200}, openbox, 120, 80, 1680, 800);
    EXPECT_EQ(kept.x, 120);
    EXPECT_EQ(kept.y, 80);
    EXPECT_EQ(kept.w, 1680);
    EXPECT_EQ(kept.h, 800);
}

TEST(PanelLayout, TheViewTakesWhatThePanelsLeave) {
    LayoutSettings open;
    const PanelLayout wide = layoutPanels(open, 1680, 800);
    EXPECT_EQ(wide.left.w, 400);
    EXPECT_EQ(wide.right.x, 1280);
    EXPECT_EQ(wide.view.x, 400);
    EXPECT_EQ(wide.view.w, 880);
    EXPECT_EQ(wide.view.h, 610);
    EXPECT_EQ(wide.log.y, 610);
    EXPECT_EQ(wide.log.w, 880);

    // A small window: the panels shrink in proportion and leave the view its share.
    const PanelLayout small = layoutPanels(open, 800, 600);
    EXPECT_EQ(small.left.w, small.right.w);
    EXPECT_GE(small.view.w, 800 * (1 - kPanelsShare) - 1);
    EXPECT_GE(small.view.h, 600 * (1 - kPanelsShare) - 1);
    EXPECT_EQ(small.left.w + small.view.w + small.right.w, 800);

    // Collapsed panels become strips and the view widens and heightens by what they gave.
    LayoutSettings collapsed;
    collapsed.leftOpen = collapsed.rightOpen = collapsed.logOpen = false;
    const PanelLayout strips = layoutPanels(collapsed, 1680, 800);
    EXPECT_EQ(strips.left.w, kCollapsedStrip);
    EXPECT_EQ(strips.right.w, kCollapsedStrip);
    EXPECT_EQ(strips.view.w, 1680 - 2 * kCollapsedStrip);
    EXPECT_EQ(strips.view.h, 800 - kCollapsedStrip);

    // A dragged width and the scale both size the panel.
    LayoutSettings dragged;
    dragged.leftWidth = 300;
    dragged.scale = 1.5f;
    const PanelLayout scaled = layoutPanels(dragged, 2400, 1200);
    EXPECT_EQ(scaled.left.w, 450);
    EXPECT_EQ(scaled.right.w, 600);
    EXPECT_EQ(scaled.log.h, 285);
}

TEST(UiScale, SnapsToItsStepsWithinItsRange) {
    const struct {
        double dpi;
        float scale;
    } cases[] = {{0, 1.0f},   {-5, 1.0f},  {96, 1.0f},           {120, 1.25f},
                 {144, 1.5f}, {192, 2.0f}, {40, kSmallestScale}, {1000, kLargestScale}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(scaleForDpi(c.dpi), c.scale) << c.dpi << " dpi";
    }
    EXPECT_FLOAT_EQ(snapScale(1.1f), 1.0f);
    EXPECT_FLOAT_EQ(snapScale(1.2f), 1.25f);
}

TEST(LabelPlacement, OverlappingLabelsAreMovedApartWithALeader) {
    const Box view{400, 0, 880, 610};
    // The two status labels after both arms are solved: side by side, nearly on one line.
    const std::vector<LabelWish> wishes = {
        {600, 300, Box{560, 310, 180, 13}},
        {700, 302, Box{650, 312, 180, 13}},
        {700, 302, Box{650, 312, 180, 13}}, // the same again: a third place is found
    };
    const std::vector<LabelPlace> placed = placeLabels(wishes, view, {});
    ASSERT_EQ(placed.size(), 3u);
    for (const LabelPlace& p : placed) {
        EXPECT_TRUE(p.shown);
        EXPECT_TRUE(p.box.inside(view));
    }
    EXPECT_FALSE(placed[0].leader); // the first keeps its place
    EXPECT_EQ(placed[0].box.x, 560);
    EXPECT_TRUE(placed[1].leader);
    EXPECT_TRUE(placed[2].leader);
    for (int a = 0; a < 3; ++a) {
        for (int b = a + 1; b < 3; ++b) {
            EXPECT_FALSE(placed[a].box.overlaps(placed[b].box)) << a << " and " << b;
        }
    }
    // Moved by one label height, straight down: the nearest free place.
    EXPECT_EQ(placed[1].box.x, 650);
    EXPECT_EQ(placed[1].box.y, 312 + 13 + kLabelGap);

    // Two that would merely touch, end to end on one line, would read as one: kept apart too.
    const std::vector<LabelPlace> touching = placeLabels(
        {{500, 300, Box{449, 310, 241, 13}}, {800, 302, Box{690, 311, 241, 13}}}, view, {});
    ASSERT_TRUE(touching[1].shown);
    EXPECT_TRUE(touching[1].leader);
    const Box& a = touching[0].box;
    const Box& b = touching[1].box;
    EXPECT_TRUE(b.y >= a.y + a.h + kLabelGap || b.x >= a.x + a.w + kLabelGap) << b.x << ", " << b.y;
}

TEST(LabelPlacement, KeptInsideTheViewAndClearOfOverlays) {
    const Box view{400, 0, 880, 610};
    const Box overlay{1000, 10, 270, 80};
    const std::vector<LabelWish> wishes = {
        {1270, 300, Box{1230, 300, 100, 13}}, // runs past the right edge into the insight panel
        {1100, 40, Box{1050, 40, 100, 13}},   // under the info overlay
        {380, 300, Box{340, 300, 100, 13}},   // its point is on the left panel: not shown
        {800, 620, Box{760, 600, 100, 13}},   // its point is on the log: not shown
    };
    const std::vector<LabelPlace> placed = placeLabels(wishes, view, {overlay});
    ASSERT_EQ(placed.size(), 4u);
    ASSERT_TRUE(placed[0].shown);
    EXPECT_TRUE(placed[0].box.inside(view));
    EXPECT_EQ(placed[0].box.x + placed[0].box.w, view.x + view.w);
    ASSERT_TRUE(placed[1].shown);
    EXPECT_FALSE(placed[1].box.overlaps(overlay));
    EXPECT_TRUE(placed[1].leader);
    EXPECT_FALSE(placed[2].shown);
    EXPECT_FALSE(placed[3].shown);
}

TEST(LabelPlacement, ALabelWithNoRoomLeftIsNotShown) {
    const Box view{0, 0, 100, 20};
    const std::vector<LabelWish> wishes = {{50, 5, Box{0, 0, 100, 13}},
                                           {50, 5, Box{0, 0, 100, 13}}};
    const std::vector<LabelPlace> placed = placeLabels(wishes, view, {});
    EXPECT_TRUE(placed[0].shown);
    EXPECT_FALSE(placed[1].shown);
}

TEST(LabelPlacement, TheLeaderMeetsTheBoxAtItsNearestPoint) {
    const Box box{100, 50, 40, 10};
    const struct {
        float x, y, ex, ey;
    } cases[] = {{90, 40, 100, 50}, {120, 70, 120, 60}, {150, 55, 140, 55}, {110, 55, 110, 55}};
    for (const auto& c : cases) {
        float x = c.x, y = c.y;
        nearestOnBox(box, x, y);
        EXPECT_EQ(x, c.ex);
        EXPECT_EQ(y, c.ey);
    }
}

TEST(ReachDefaultPlane, TheHomeViewSeesItFaceOnThroughTheTarget) {
    for (const Vec3f target : {Vec3f{42, 0, 50}, Vec3f{10, -60, 90}, Vec3f{0, 0, 120}}) {
        SceneState scene;
        scene.arm1Target = target;
        const ReachView reach;
        const SliceSetup s = currentReachSetup(reach, scene);
        ASSERT_EQ(s.plane, SlicePlane::vertical);
        // Through the target: its horizontal offset from the centre lies along the columns.
        EXPECT_NEAR((target.x - s.centreX) * s.dirY - (target.y - s.centreY) * s.dirX, 0, 1e-4);
        // Square to the Home view's line of sight, with the eye well off the plane.
        const Camera home = homeCamera();
        const Vec3d eye = eyePosition(home, 1);
        const double sx = home.centre.x - eye.x, sy = home.centre.y - eye.y;
        EXPECT_NEAR(sx * s.dirX + sy * s.dirY, 0, 1e-3 * std::hypot(sx, sy));
        const double offPlane =
            std::fabs((eye.x - s.centreX) * s.dirY - (eye.y - s.centreY) * s.dirX);
        EXPECT_GT(offPlane, 100) << "the start view sees the slice edge on";
    }
}

TEST(SceneLabels, OnlyPointsBetweenTheClippingPlanesAreLabelled) {
    // The eye at the origin looking down -z, with the studio's planes at 3 and 800 cm.
    Projection view;
    for (int i = 0; i < 16; i += 5) {
        view.modelview[i] = 1;
    }
    const double n = 3, f = 800;
    view.projection[0] = view.projection[5] = 1;
    view.projection[10] = -(f + n) / (f - n);
    view.projection[11] = -1;
    view.projection[14] = -2 * f * n / (f - n);
    const struct {
        double z;
        bool labelled;
    } cases[] = {{-1, false},   {-2.9, false}, {-3.1, true}, {-400, true},
                 {-801, false}, {0, false},    {5, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(betweenClipPlanes(view, Vec3d{1, 1, c.z}), c.labelled) << "z = " << c.z;
    }
}

TEST(SceneLabels, TheTriadShowsTheAxesAsTheViewTurnsThem) {
    // Unturned: x to the right, y up the window (its pixels run down), z toward the eye.
    double modelview[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -200, 1};
    float ends[3][2];
    axisTriad(modelview, 30, ends);
    EXPECT_FLOAT_EQ(ends[0][0], 30);
    EXPECT_FLOAT_EQ(ends[0][1], 0);
    EXPECT_FLOAT_EQ(ends[1][0], 0);
    EXPECT_FLOAT_EQ(ends[1][1], -30);
    EXPECT_FLOAT_EQ(ends[2][0], 0);
    EXPECT_FLOAT_EQ(ends[2][1], 0);
    // Turned a quarter about the line of sight: world x now points up the window, y to the left.
    const double turned[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, -200, 1};
    axisTriad(turned, 30, ends);
    EXPECT_FLOAT_EQ(ends[0][1], -30);
    EXPECT_FLOAT_EQ(ends[1][0], -30);
}
