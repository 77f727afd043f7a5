/*
 * Holds the view's three shared state objects, each created on first use and reset by assignment,
 * so references to them stay valid.
 */
#include "app/view3d/ViewInteraction.h"

namespace view3d {

ViewInteraction& view_interaction() {
    static ViewInteraction state;
    return state;
}

StereoSettings& stereo_settings() {
    static StereoSettings state;
    return state;
}

ViewRendering& view_rendering() {
    static ViewRendering state;
    return state;
}

void reset_view_interaction() {
    view_interaction() = ViewInteraction{};
    stereo_settings() = StereoSettings{};
    // Set aside because the fresh ViewRendering would null it.
    const VBTreeView* tree = view_rendering().model_tree;
    view_rendering() = ViewRendering{};
    view_rendering().model_tree = tree;
}

} // namespace view3d
