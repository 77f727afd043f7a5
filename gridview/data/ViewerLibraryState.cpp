#include "gridview/data/ViewerLibraryState.h"

namespace Tessaly {

ViewerLibraryState& viewer_library_state() {
    static ViewerLibraryState state;
    return state;
}

} // namespace Tessaly
