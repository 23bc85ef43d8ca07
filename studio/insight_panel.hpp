// SPDX-License-Identifier: Apache-2.0
// The insight panel on the right of the studio's window: a button that saves a picture of the
// view, then the tabs Solver (watch the solver pass by pass), Reach (where an arm reaches),
// Styluses (sources, statuses, recording) and Replay (the timeline). Also what those tabs add
// to the scene and the work they do between frames, and the pictures of the view.
//
// Pictures of the 3-D view: F12 or the panel's button saves the view, at its pixel size and as
// the window shows it (labels and overlay included), as a PNG in the working directory
// (tolvane-view-001.png, -002.png, ...: the first name not taken); the picture sequence saves
// one per frame while a replay plays. The pixels are read back from the frame just drawn, once
// no further frame is owed, so that the picture is the one the window keeps showing. PNGs are
// encoded by Debian's stb and saved whole or not at all through the one writer
// (files/png_file.hpp), as tolvane-reach saves its pictures; a name taken by anything, a link
// too, is passed over, a file of the run is refused, and a view of more than
// files::kLargestPicturePixels is not saved.
#pragma once

#include <string>
#include <vector>

namespace tolvane {
struct SceneState;
}

namespace tolvane::studio {

struct Studio;
class ConsoleLog;

// What the Reach and Replay tabs' own work printed last, shown at each tab's foot, whole.
struct TabMessages {
    std::string reach;  // a cell click's new target, a slice refused
    std::string replay; // a seek or its refusal, play, pause, the end, the picture sequence
};

// What `log` gained since it held `mark` characters at version `version`, without its last
// newline; empty when nothing was added.
std::string printedSince(const ConsoleLog& log, std::size_t mark, unsigned long version);

// Width of the insight panel on the right of the window at scale 1 before it is dragged, pixels.
constexpr float kInsightWidth = 400;

// The panel, `width` pixels wide from window x `left`, from the top down `height` pixels; its
// title bar's arrow folds it (the layout's rightOpen).
void drawInsightPanel(Studio& studio, float left, float width, float height);
// What the tabs draw in the scene (ghosts, path, aims, heat map), in the world frame (the
// current modelview).
void drawInsightScene(Studio& studio);
// The work between frames (a recording's first frame named, a reach slice being computed); true
// when it solved cells, which the next frame shows (the last ones too).
bool insightBetweenFrames(Studio& studio);
// Whether a stylus is attached (live, or a replay running), so may move without an event.
bool stylusesMoving(const SceneState& scene);

// The RGB pixels of the rectangle x, y, width, height of the frame just drawn (GL's back
// buffer, origin bottom left), rows from the top, 3 bytes a pixel.
std::vector<unsigned char> readViewPixels(const int viewport[4]);

// The first "tolvane-view-NNN.png" in the working directory that does not exist.
std::string nextViewPictureName();

// At the end of a drawn frame, before its swap: saves the picture asked for
// (Studio::pictureRequested) when `takeNow` (no
// further frame is owed, so the window goes on showing this one, or frames follow one another
// anyway), and a picture of the sequence while a replay plays. `viewport`: the 3-D view's
// rectangle, GL's origin.
void savePicturesOfFrame(Studio& studio, const int viewport[4], bool takeNow);

} // namespace tolvane::studio
