// SPDX-License-Identifier: Apache-2.0
// The reach view: its tab, its heat map and its work between frames.
#include "studio/reach_view.hpp"

#include <GL/gl.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/scene_state.hpp"
#include "studio/solve_driver.hpp"
#include "studio/typed_fields.hpp"
#include "studio/ui_pixels.hpp"
#include "studio/view_ray.hpp"

namespace tolvane::studio {

namespace {

// Shows where an arm reaches in one plane as a heat map of solved cells, drawn both in the tab and
// in the 3-D view. currentReachSetup derives the wanted slice from the settings, the target and
// the link lengths; computeReachBetweenFrames starts over when that differs from the slice at hand
// and otherwise solves more cells within a time budget. drawReachScene fills the texture, which
// the tab's map then reuses, so the map appears only after the scene has been drawn once. Clicks
// in either place end in pickReachCell. Slices are kept in the arm's base frame, and arm 2's
// offset enters only when drawing or clicking in 3-D.
constexpr float kArm2BaseY = kArm2Model.base.y; // arm 2's base in the world frame, cm
constexpr unsigned char kHeatAlpha = 150;

Vec3f& targetOf(SceneState& scene, int arm) {
    return arm == 2 ? scene.arm2Target : scene.arm1Target;
}

const Vec3f& targetOf(const SceneState& scene, int arm) {
    return arm == 2 ? scene.arm2Target : scene.arm1Target;
}

// The Home view's right, horizontally: the columns of the plane that faces it.
void homeRight(float& x, float& y) {
    // Takes the horizontal part of the line of sight and turns it a quarter clockwise seen from
    // above: looking along (0, 1) gives right as (1, 0). The result is not of unit length.
    const Camera home = homeCamera();
    const Vec3d eye = eyePosition(home, 1); // z up, as the studio starts
    const double sx = home.centre.x - eye.x, sy = home.centre.y - eye.y;
    x = float(sy);
    y = float(-sx);
}

// Whether `s` is a plane that faces the Home view.
bool facesHome(const SliceSetup& s) {
    float x = 0, y = 0;
    homeRight(x, y);
    const float r = std::hypot(x, y);
    // A vertical plane whose centre is off the base's axis can only be a facing one. With the
    // centre on the axis, the direction decides, compared with the Home view's right after scaling
    // that to length 1.
    return s.plane == SlicePlane::vertical &&
           (s.centreX != 0 || s.centreY != 0 ||
            (std::fabs(s.dirX - x / r) < 1e-6f && std::fabs(s.dirY - y / r) < 1e-6f));
}

bool onPlane(const SliceSetup& s, const Vec3f& p) {
    if (s.plane == SlicePlane::horizontal) {
        // Exact on purpose of the plane's definition: the slice is taken at the target's height,
        // so any change of height asks for another one, while a move in x or y does not.
        return p.z == s.height;
    }
    const float x = p.x - s.centreX, y = p.y - s.centreY;
    const bool throughBase = !facesHome(s); // which holds the axis on one side of it only
    // The cross product is the distance from the plane for a unit direction, so 0.001 cm is let
    // pass as rounding. The dot product keeps a plane through the base to the side its direction
    // points to: with direction (1, 0), a target at (30, 0) is on it and one at (-30, 0) is not.
    return std::fabs(x * s.dirY - y * s.dirX) < 1e-3f &&
           (!throughBase || x * s.dirX + y * s.dirY >= 0);
}

// The square's corner at (u, v) in units of its side, centred on 0 (arm base frame, cm).
Vec3f corner(const SliceSetup& s, float u, float v) {
    // A horizontal square is centred on the base's axis, a vertical one on the height of the first
    // link: with a side of 200, v = -0.5 lies 100 below that height.
    if (s.plane == SlicePlane::horizontal) {
        return Vec3f{u * s.size, v * s.size, s.height};
    }
    const float shoulder = s.lengths[0];
    return Vec3f{s.centreX + u * s.size * s.dirX, s.centreY + u * s.size * s.dirY,
                 shoulder + v * s.size};
}

void refreshTexture(ReachView& reach) {
    const ReachSlice& slice = reach.slice;
    std::vector<unsigned char>& texels = reach.texels;
    const int grid = slice.setup().grid;
    if (reach.textureGrid != grid || texels.size() != std::size_t(grid) * std::size_t(grid) * 4) {
        texels.assign(std::size_t(grid) * std::size_t(grid) * 4, 0);
        reach.textureGrid = grid;
        // No count of solved cells is negative, so this makes the test below fail and the resized
        // texture is uploaded.
        reach.texelsSolved = -1;
    }
    if (reach.texelsSolved == slice.solvedCells()) {
        return;
    }
    for (int row = 0; row < grid; ++row) {
        for (int col = 0; col < grid; ++col) {
            const SliceCell& c = slice.cell(col, row);
            // Row by row from row 0, four bytes a cell: in a grid of 64, cell (2, 1) starts at (1
            // * 64 + 2) * 4 = 264.
            unsigned char* t =
                &texels[(std::size_t(row) * std::size_t(grid) + std::size_t(col)) * 4];
            const SliceColour colour = sliceCellColour(c);
            t[0] = colour.r;
            t[1] = colour.g;
            t[2] = colour.b;
            // Cells not solved yet are fainter, 60 of 255 against 150, so progress can be seen in
            // the 3-D view.
            t[3] = c.solved ? kHeatAlpha : 60;
        }
    }
    // Made on first use, when a GL context is sure to be current, and kept in `reach`; later
    // uploads reuse the same name.
    if (reach.texture == 0) {
        GLuint made = 0;
        glGenTextures(1, &made);
        reach.texture = made;
    }
    glBindTexture(GL_TEXTURE_2D, reach.texture);
    // The default minifying filter wants mipmaps, and without them the texture would count as
    // incomplete. Nearest sampling also keeps the cells' edges sharp instead of blending
    // neighbours.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, grid, grid, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texels.data());
    reach.texelsSolved = slice.solvedCells();
}

// Colours made-up cells with sliceCellColour, the function the map uses, so the legend follows any
// change to the colours there.
void legendBar(const char* low, const char* high, bool reached) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x - uiPixels(10), height = uiPixels(14);
    const int steps = 48;
    for (int i = 0; i < steps; ++i) {
        const float f = float(i) / float(steps - 1);
        SliceCell c;
        c.solved = true;
        c.reached = reached;
        c.passes = short(std::lround(f * 201));
        // The error runs evenly in its logarithm, from 0.1 cm at f = 0 through about 3.16 cm at
        // 0.5 to 100 cm at 1. These ends and the 201 passes above must match the labels
        // drawReachTab passes.
        c.error = float(std::pow(10.0, -1.0 + 3.0 * double(f)));
        const SliceColour s = sliceCellColour(c);
        const float x0 = at.x + width * float(i) / steps, x1 = at.x + width * float(i + 1) / steps;
        draw->AddRectFilled(ImVec2(x0, at.y), ImVec2(x1, at.y + height),
                            IM_COL32(s.r, s.g, s.b, 255));
    }
    ImGui::Dummy(ImVec2(width, height));
    ImGui::TextUnformatted(low);
    // Starts the second label its own width before the bar's right end, so it ends there.
    ImGui::SameLine(width - ImGui::CalcTextSize(high).x);
    ImGui::TextUnformatted(high);
}

// The slice seen square on, its row 0 at the bottom, the target's cell marked; a click on a
// cell puts the target there.
void sliceMap(const ReachView& reach, SolveDriver& solves) {
    const ReachViewSettings& settings = reach.settings;
    const ReachSlice& slice = reach.slice;
    if (!settings.show || !slice.configured() || reach.texture == 0) {
        return;
    }
    const float side = uiPixels(200);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The v coordinates run from 1 to 0 because ImGui draws downwards while the texture's first
    // row is row 0, which belongs at the bottom.
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(reach.texture)),
                 ImVec2(side, side), ImVec2(0, 1), ImVec2(1, 0));
    const int grid = slice.setup().grid;
    // Columns count from the left and rows from the bottom: with 64 cells on a side of 200, a
    // point 10 pixels right of the left edge and 10 below the top is column 3, row 63 - 3 = 60.
    auto cellOf = [&](float x, float y, int& col, int& row) {
        col = int(std::floor((x - at.x) / side * float(grid)));
        row = grid - 1 - int(std::floor((y - at.y) / side * float(grid)));
    };
    if (ImGui::IsItemHovered()) {
        int col = 0, row = 0;
        cellOf(ImGui::GetIO().MousePos.x, ImGui::GetIO().MousePos.y, col, row);
        // The range is tested before cell() is called, since a point right on the far edge would
        // come out as column 64 of 64.
        if (col >= 0 && row >= 0 && col < grid && row < grid && slice.cell(col, row).solved) {
            const SliceCell& c = slice.cell(col, row);
            if (c.reached) {
                ImGui::SetTooltip("cell (%d, %d): reached in %d passes", col, row, int(c.passes));
            } else {
                ImGui::SetTooltip("cell (%d, %d): not reached, error %.3f cm", col, row,
                                  double(c.error));
            }
            if (ImGui::IsItemClicked()) {
                pickReachCell(reach, solves, col, row);
            }
        }
    }
    int col = 0, row = 0;
    if (slice.cellAt(targetOf(solves.scene(), settings.arm), col, row)) {
        const float cell = side / float(grid);
        // The centre of the cell, with the rows turned over as in the image: at 64 cells on 200
        // pixels a cell is 3.125, so row 0 is marked 63.5 * 3.125, about 198.4, below the top.
        const ImVec2 c(at.x + (float(col) + 0.5f) * cell, at.y + (float(grid - row) - 0.5f) * cell);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        draw->AddCircle(c, 5, IM_COL32(255, 255, 255, 255), 12, 2);
    }
    ImGui::SameLine();
    ImGui::TextDisabled(!settings.vertical ? "up: +y\nright: +x"
                        : settings.facing  ? "up: +z\nright: Home\nview's right"
                                           : "up: +z\nright: toward\nthe target");
}

} // namespace

SliceSetup currentReachSetup(const ReachView& reach, const SceneState& scene) {
    const ReachViewSettings& settings = reach.settings;
    const ReachSlice& slice = reach.slice;
    const Vec3f& target = targetOf(scene, settings.arm);
    // While arm, plane, side and grid are as set and the target still lies on the slice's plane,
    // the existing setup is kept. Building a new one for each move within the plane could give a
    // slightly different setup and throw the solved cells away.
    if (slice.configured() && slice.setup().arm == settings.arm &&
        (slice.setup().plane == SlicePlane::vertical) == settings.vertical &&
        slice.setup().size == settings.size && slice.setup().grid == settings.grid &&
        (!settings.vertical || facesHome(slice.setup()) == settings.facing) &&
        onPlane(slice.setup(), target)) {
        SliceSetup same = slice.setup();
        // The link lengths are always taken from the scene, so a changed length makes this setup
        // differ from the slice's and the caller solves it again.
        std::copy(scene.linkLengths, scene.linkLengths + 4, same.lengths);
        return same;
    }
    if (!settings.vertical) {
        return horizontalSlice(settings.arm, target, settings.size, settings.grid);
    }
    if (!settings.facing) {
        return verticalSlice(settings.arm, target, settings.size, settings.grid);
    }
    float rightX = 0, rightY = 0;
    homeRight(rightX, rightY);
    return facingSlice(settings.arm, target, rightX, rightY, settings.size, settings.grid);
}

// Returns true when cells were solved in this call, and false when the view is hidden, the setup
// is refused or the slice is already complete.
bool computeReachBetweenFrames(ReachView& reach, const SceneState& scene, double milliseconds) {
    if (!reach.settings.show) {
        return false;
    }
    ReachSlice& slice = reach.slice;
    const SliceSetup setup = currentReachSetup(reach, scene);
    if (!slice.configured() || setup != slice.setup()) {
        if (!slice.configure(setup)) {
            return false;
        }
        // The announcement and both timings belong to one slice, so they start over with it.
        reach.announced = false;
        reach.longest = reach.total = 0;
    }
    if (slice.complete()) {
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // With nothing spent yet the loop runs one chunk however small the budget, so each call makes
    // progress. With a budget of 8 ms and chunks of 3, it stops after two, since 6 + 3 would
    // exceed 8.
    double spent = 0, chunk = 0;
    bool done = false;
    // Chunks of cells while the next one, as long as the last, still fits in the budget.
    while (!done && (spent == 0 || spent + chunk <= milliseconds)) {
        done = slice.compute(kSliceCellsPerFrame);
        const double now = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        chunk = now - spent;
        spent = now;
    }
    reach.longest = std::max(reach.longest, spent);
    reach.total += spent;
    // The reached cells are counted only once, on completion, and the line is printed once for
    // each slice.
    if (done && !reach.announced) {
        reach.announced = true;
        int reached = 0;
        for (int row = 0; row < setup.grid; ++row) {
            for (int col = 0; col < setup.grid; ++col) {
                reached += slice.cell(col, row).reached ? 1 : 0;
            }
        }
        std::printf("Reach slice of arm %d: %d x %d cells, %d reached (%.3f s)\n", setup.arm,
                    setup.grid, setup.grid, reached, reach.total / 1000);
    }
    return true;
}

bool pickReachCell(const ReachView& reach, SolveDriver& solves, int col, int row) {
    const ReachSlice& slice = reach.slice;
    // The tests run in this order because cell() may be asked only for a cell inside the grid of a
    // configured slice. A cell not solved yet has no outcome to report and cannot be picked.
    if (!reach.settings.show || !slice.configured() || col < 0 || row < 0 ||
        col >= slice.setup().grid || row >= slice.setup().grid || !slice.cell(col, row).solved) {
        return false;
    }
    const SliceSetup& s = slice.setup();
    // The arm's solve is stopped before its target is overwritten, and followTargets is called
    // only once the new target is in place. The arm is the slice's own, not the one in the
    // settings.
    solves.stopSolve(s.arm);
    Vec3f& tgt = targetOf(solves.scene(), s.arm);
    tgt = slice.cellCentre(col, row);
    const SliceCell& c = slice.cell(col, row);
    char outcome[64];
    if (c.reached) {
        std::snprintf(outcome, sizeof outcome, "reached in %d passes", int(c.passes));
    } else {
        std::snprintf(outcome, sizeof outcome, "not reached, error %.3f cm", double(c.error));
    }
    std::printf("Target %d set to slice cell (%d, %d) at (%.2f, %.2f, %.2f) cm: %s\n", s.arm, col,
                row, double(tgt.x), double(tgt.y), double(tgt.z), outcome);
    solves.followTargets();
    return true;
}

bool clickReachCell(const ReachView& reach, SolveDriver& solves, const Projection& view, int x,
                    int y) {
    const ReachSlice& slice = reach.slice;
    if (!reach.settings.show || !slice.configured()) {
        return false;
    }
    const SliceSetup& s = slice.setup();
    const float baseY = s.arm == 2 ? kArm2BaseY : 0;
    // The ray in the arm's base frame, and the slice's plane there: its normal and a point on it.
    ViewRay ray = rayThroughPixel(view, x, y);
    // Brings the ray into the frame the slice is kept in; drawReachScene makes the opposite shift
    // when it draws.
    ray.from.y -= baseY;
    const bool horizontal = s.plane == SlicePlane::horizontal;
    // A vertical plane's normal is its horizontal direction turned a quarter: direction (1, 0)
    // gives (0, 1, 0). Its point may have z = 0, since an upright plane holds the whole vertical
    // line through its centre.
    const Vec3d normal = horizontal ? Vec3d{0, 0, 1} : Vec3d{-double(s.dirY), double(s.dirX), 0};
    const Vec3d point =
        horizontal ? Vec3d{0, 0, double(s.height)} : Vec3d{double(s.centreX), double(s.centreY), 0};
    double t = 0;
    if (!meetPlane(ray, point, normal, t) || t < 0 || t > 1) {
        return false; // parallel to the plane, or the plane is not within the view's depth
    }
    const Vec3d at = pointOnRay(ray, t);
    const Vec3f hit{float(at.x), float(at.y), float(at.z)};
    int col = 0, row = 0;
    // A hit outside the square stops here without picking. The result is true only when a target
    // was really set, so the caller can tell whether the click was used.
    return slice.cellAt(hit, col, row) && pickReachCell(reach, solves, col, row);
}

void drawReachTab(ReachView& reach, SolveDriver& solves) {
    ReachViewSettings& settings = reach.settings;
    const ReachSlice& slice = reach.slice;
    ImGui::Checkbox("Show where the arm reaches", &settings.show);
    ImGui::TextUnformatted("Arm:");
    for (int arm = 1; arm <= 2; ++arm) {
        ImGui::SameLine();
        char label[16];
        // The part after ## is not displayed but goes into ImGui's id, which keeps these buttons
        // apart from others labelled the same.
        std::snprintf(label, sizeof label, "Arm %d##reach", arm);
        if (ImGui::RadioButton(label, settings.arm == arm)) {
            settings.arm = arm;
        }
    }
    if (ImGui::RadioButton("Horizontal, at the target's height", !settings.vertical)) {
        // `facing` is left as it was; it has no effect while the slice is horizontal.
        settings.vertical = false;
    }
    if (ImGui::RadioButton("Vertical, facing Home", settings.vertical && settings.facing)) {
        settings.vertical = settings.facing = true;
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("upright through the target, square to the Home view's line of sight");
    }
    ImGui::SameLine();
    if (ImGui::RadioButton("through the base", settings.vertical && !settings.facing)) {
        settings.vertical = true;
        settings.facing = false;
    }
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("upright through the arm's base and the target");
    }
    ImGui::SetNextItemWidth(uiPixels(200));
    // The slider edits a copy, and the setting is reached only through takeTyped.
    float side = settings.size;
    if (ImGui::SliderFloat("side, cm", &side, kSliceSideLowest, kSliceSideHighest, "%.0f cm",
                           ImGuiSliderFlags_AlwaysClamp)) {
        takeTyped("Reach slice", "side", TypedField::sliceSide, side, settings.size);
    }
    // The work grows with the square of the grid: 16 gives 256 cells, 1024 gives 1,048,576, whose
    // texels alone take 4 MiB.
    const int grids[] = {16, 32, 64, 128, 256, 512, 1024};
    ImGui::TextUnformatted("Grid:");
    for (int g : grids) {
        ImGui::SameLine();
        char label[16];
        std::snprintf(label, sizeof label, "%d##grid", g);
        if (ImGui::RadioButton(label, settings.grid == g)) {
            settings.grid = g;
        }
    }
    // A setup the slice refuses (a target not at a finite point) is said so, and the slice of
    // an earlier target is not shown as if it were this one's.
    const char* refused =
        settings.show ? sliceSetupError(currentReachSetup(reach, solves.scene())) : nullptr;
    if (refused != nullptr) {
        ImGui::TextColored(ImVec4(1.0f, 0.7f, 0.3f, 1), "No slice: %s", refused);
    } else if (settings.show && slice.configured()) {
        char text[64];
        std::snprintf(text, sizeof text, "%d of %d cells solved", slice.solvedCells(),
                      slice.cellCount());
        ImGui::ProgressBar(slice.progress(), ImVec2(-1, 0), text);
        if (slice.complete()) {
            int reached = 0;
            for (int row = 0; row < slice.setup().grid; ++row) {
                for (int col = 0; col < slice.setup().grid; ++col) {
                    reached += slice.cell(col, row).reached ? 1 : 0;
                }
            }
            // The total adds up the time of all bursts for this slice; the second figure is the
            // longest single burst.
            ImGui::Text("%d cells reached; %.3f s, at most %.1f ms a frame", reached,
                        reach.total / 1000, reach.longest);
        }
    }
    if (refused == nullptr) {
        sliceMap(reach, solves);
    }
    ImGui::TextUnformatted("Reached, in passes:");
    legendBar("0 passes", "201 passes", true);
    ImGui::TextUnformatted("Not reached, error left:");
    legendBar("0.1 cm", "100 cm or more", false);
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("Click a cell, here or in the 3-D view, to put the target there.");
    ImGui::PopStyleColor();
}

void drawReachScene(ReachView& reach, const SceneState& scene) {
    const ReachSlice& slice = reach.slice;
    if (!reach.settings.show || !slice.configured() ||
        sliceSetupError(currentReachSetup(reach, scene)) != nullptr) {
        return;
    }
    refreshTexture(reach);
    const SliceSetup& s = slice.setup();
    // Saves the state changed below, including blending, depth writes, culling and the texture
    // environment, so that glPopAttrib puts it back for whatever is drawn next.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT |
                 GL_TEXTURE_BIT | GL_POLYGON_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The slice is translucent, so it must not write depth: things drawn later behind it would
    // otherwise be hidden.
    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, reach.texture);
    // Colour and opacity come from the texels alone, without being multiplied by the current
    // colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glPushMatrix();
    if (s.arm == 2) {
        glTranslatef(0, kArm2BaseY, 0);
    }
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& c : uv) {
        glTexCoord2f(c[0], c[1]);
        // Texture coordinates run from 0 to 1 and corner() counts from the middle, so (0, 0)
        // becomes (-0.5, -0.5) and row 0 falls on the square's low edge.
        const Vec3f p = corner(s, c[0] - 0.5f, c[1] - 0.5f);
        glVertex3f(p.x, p.y, p.z);
    }
    glEnd();
    // glPopAttrib does not restore the matrix stack, so the shift for arm 2 is undone here.
    glPopMatrix();
    glPopAttrib();
}

} // namespace tolvane::studio
