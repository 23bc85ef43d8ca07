// Markers, chain frames and the transform printout.
#include "render/overlays.hpp"

#include "app/scene_state.hpp"

namespace tolvane {

void drawMarkers() {}
void drawCcdFrames() {}
void printGlTransforms(Matrix4f&, Matrix4f&, Matrix4f&, Matrix4f&) {
    scene.printTransformsRequest = 0;
}

} // namespace tolvane
