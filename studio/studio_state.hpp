// SPDX-License-Identifier: Apache-2.0
// The studio's state for one run: the scene it shows and changes (app/'s record, bound once when
// the run begins) and one object per concern beside it. The run's function makes it and owns it
// for the whole run; the window's callbacks, the frame and every panel are handed it, or the
// parts of it they show and change. A test makes one of its own, fresh, over the scene it sets.
#pragma once

#include "app/scene_state.hpp"
#include "studio/arms_panel.hpp"
#include "studio/console_log.hpp"
#include "studio/help_overlay.hpp"
#include "studio/insight_panel.hpp"
#include "studio/reach_view.hpp"
#include "studio/run_files.hpp"
#include "studio/scene_labels.hpp"
#include "studio/solve_driver.hpp"
#include "studio/solver_view.hpp"
#include "studio/studio_frame.hpp"
#include "studio/studio_input.hpp"
#include "studio/studio_layout.hpp"
#include "studio/stylus_panel.hpp"
#include "studio/timeline_panel.hpp"
#include "studio/typed_fields.hpp"
#include "studio/undo_history.hpp"

namespace tolvane::studio {

// Everything the studio keeps between two events, for one run.
struct Studio {
    // A studio with no solve, no slice and no input yet, over `shown`: the record app/'s solves
    // and key handlers work on (app/scene_state.hpp's).
    explicit Studio(SceneState& shown) : scene(shown), solves(shown) {}
    Studio(const Studio&) = delete;
    Studio& operator=(const Studio&) = delete;

    SceneState& scene;             // the arms, targets and switches shown
    SolveDriver solves;            // each arm's latest solve, its passes, and the pace
    SolverViewSettings solverView; // the arm watched in the Solver tab, the pass shown
    ReachView reach;               // the Reach tab's settings, its slice and heat map
    HelpOverlay help;              // the help overlay and the first-run hint
    InputState input;              // the camera, the drags and the last frame's projection
    RunFiles files;                // every file of the run, the pose file named in the panel
    StudioFrames frames;           // the frames owed and drawn
    ConsoleLog log;                // the log panel's text and standard output's tee
    TypedEdit typedEdit;           // the number being typed into a field
    UndoHistory history;           // the steps Undo and Redo walk
    MarkerSphere marker;           // the target markers' display list
    FineDrag fineDrag;             // the joint slider dragged at the fine rate
    StylusTab stylusTab;           // the Styluses tab's sources, files and recording
    PictureSequence sequence;      // the Replay tab's picture sequence
    ReplayWatch replayWatch;       // the replays' real-time pace and their ends
    StudioLayout layout;           // the panels' widths and folds, the UI scale
    TabMessages tabMessages;       // what the Reach and Replay tabs' work printed last
    bool pictureRequested = false; // a picture of the view waits for the frames in flight
};

} // namespace tolvane::studio
