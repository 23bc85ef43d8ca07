// Double-precision matrix kit; see matrix4d.hpp for the conventions.
#include "haptics/matrix4d.hpp"

namespace tolvane {

void matrix4dIdentity(Matrix4d& m) {
    for (int i = 0; i < 16; ++i) {
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
    }
}

} // namespace tolvane
