#pragma once
// The world origin and plot scale of the model in the 3-D view (Edit > "&World
// Origin and Plot Scale"), and the rebuild of the model in memory at a new scale.
//
//   menu_edit_scale       shows the world-scale page of Form_VRML on the loaded
//                         model. Done moves the model limits by the change of the
//                         world origin (the model keeps its place on the screen,
//                         its world coordinates change) and recomputes the
//                         displayed limits; a change of the display scale also
//                         switches stereo and the desaturation off and rescales the
//                         model in memory. Cancel puts the world display back as
//                         it was, origins already taken by the dialog included.
//   rescale_model_in_memory
//                         every item's records are rewritten from the display frame
//                         of scale `old_world_scale` into the current one (the same
//                         display offset), after asking for a vertical offset
//                         between the model origins: the model in memory, unsaved
//                         changes and all, is what is rescaled, never a file. Item
//                         shifts follow the scale. The rewrite is made on a copy of
//                         the records, so a failure leaves the model as it was.
#include <string>

class QWidget;
class VBTreeView;

namespace view3d {

// Returns true when the world display changed (the caller repaints). Nothing while
// busy or before a model file is loaded. The view's rendering context must be
// current (the items' display lists are rebuilt).
bool menu_edit_scale(QWidget* parent, const VBTreeView* tree);

// True after the rewrite; false with `error` set (the model unchanged).
bool rescale_model_in_memory(float old_world_scale, float old_exaggeration, const VBTreeView* tree,
                             std::string& error);

} // namespace view3d
